# Shared compile settings for every target of ours.
function(quillo_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual)
    if(QUILLO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(QUILLO_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            # Without this, AddressSanitizer pads and registers every one of
            # UndefinedBehaviorSanitizer's millions of per-check records as a
            # global: four times their size in every test program. Overflows
            # of our own global arrays go unchecked; heap and stack are checked.
            target_compile_options(${target} PRIVATE --param=asan-globals=0)
        endif()
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# quillo_add_library(name SOURCES ... [LIBS ...])
# One static library per subsystem; the application library links them all.
function(quillo_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    quillo_target_defaults(${name})
endfunction()

# quillo_add_test(name SOURCES ... [LIBS ...] [SERVER] [KEYRING] [AUDIO] [LABELS ...])
# A GoogleTest executable under CTest. SERVER makes it depend on the reference
# server fixture, whose address is in $QUILLO_TEST_STATE/server.json. KEYRING runs it
# inside a private D-Bus session with an unlocked keyring. AUDIO gives it the
# private audio server fixture (a sine-wave microphone and a null speaker).
function(quillo_add_test name)
    cmake_parse_arguments(ARG "SERVER;KEYRING;AUDIO" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE quillo_test_support ${ARG_LIBS})
    quillo_target_defaults(${name})
    if(QUILLO_SANITIZE)
        # A position-independent sanitizer test carries millions of relative
        # relocations for the sanitizers' per-check data, a third of its size;
        # linked at a fixed address it needs none, and the tree fits a smaller disk.
        target_link_options(${name} PRIVATE -no-pie)
    endif()
    set(cmd $<TARGET_FILE:${name}>)
    if(ARG_KEYRING)
        set(cmd ${PROJECT_SOURCE_DIR}/tests/support/with_keyring.sh ${cmd})
    endif()
    add_test(NAME ${name} COMMAND ${cmd})
    set(env "QT_QPA_PLATFORM=offscreen;QUILLO_TEST_STATE=${CMAKE_BINARY_DIR}/test-state")
    if(ARG_AUDIO)
        list(APPEND env "PULSE_SERVER=unix:${CMAKE_BINARY_DIR}/test-state/pulse/native")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
    set(fixtures)
    if(ARG_SERVER)
        list(APPEND fixtures reference_server)
    endif()
    if(ARG_AUDIO)
        list(APPEND fixtures audio_server)
    endif()
    if(fixtures)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
    endif()
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()
