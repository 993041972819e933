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
    quillo_target_pch(${target})
endfunction()

# Precompiled headers, one per kind of source: logic (core), views (widgets)
# and tests. Each is compiled once, by its host target, and reused by every
# target of that kind; the compile options every target shares
# (quillo_target_defaults) keep the flags alike, and -Winvalid-pch (with
# -Werror) fails a target whose flags would silently skip the header.
#
# quillo_add_pch_host(kind LINKS ... HEADERS_OF ...)
# A header made with a macro defined is refused by a source without it, so
# the host links only what every target of its kind links (LINKS, for their
# definitions) and takes just the include folders of the rest (HEADERS_OF).
function(quillo_add_pch_host kind)
    cmake_parse_arguments(ARG "" "" "LINKS;HEADERS_OF" ${ARGN})
    if(NOT QUILLO_PCH)
        return()
    endif()
    set(host quillo_pch_${kind})
    add_library(${host} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/host.cpp)
    target_include_directories(${host} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${host} PRIVATE ${ARG_LINKS})
    foreach(headers IN LISTS ARG_HEADERS_OF)
        target_include_directories(${host} SYSTEM PRIVATE $<TARGET_PROPERTY:${headers},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    set_target_properties(${host} PROPERTIES AUTOMOC OFF)
    quillo_target_defaults(${host})
    target_precompile_headers(${host} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h)
endfunction()

# The kind follows the folder: tests/ gets the tests' header (the widgets'
# one for a library without GoogleTest); in lib/, views (views/, widgets/,
# screens/, startup/) the widgets' one and logic the core one; benchmarks the
# widgets' one. The modules opened at run time stay without: they are built
# against the media libraries, not Qt.
function(quillo_target_pch target)
    get_target_property(type ${target} TYPE)
    if(NOT QUILLO_PCH OR target MATCHES "^quillo_pch_" OR type STREQUAL "MODULE_LIBRARY")
        return()
    endif()
    file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(dir MATCHES "^benchmarks(/|$)" OR target MATCHES "_benchmark$")
        set(kind widgets)
    elseif(dir MATCHES "^tests(/|$)" AND quillo_pch_without_gtest)
        set(kind widgets)
    elseif(dir MATCHES "^tests(/|$)")
        set(kind tests)
    elseif(dir MATCHES "^lib/(.+/)?(views|widgets|screens|startup)(/|$)")
        set(kind widgets)
    elseif(dir MATCHES "^lib(/|$)")
        set(kind core)
    else()
        return()
    endif()
    target_precompile_headers(${target} REUSE_FROM quillo_pch_${kind})
endfunction()

# quillo_add_library(name SOURCES ... [LIBS ...])
# One static library per subsystem; the application library links them all.
function(quillo_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    # A library of this kind links no GoogleTest, even in tests/.
    set(quillo_pch_without_gtest TRUE)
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
    if(QUILLO_TEST_LINKER)
        target_link_options(${name} PRIVATE -fuse-ld=${QUILLO_TEST_LINKER})
    endif()
    # A test's moc unit is all but empty (its QObjects live in its sources):
    # loading the precompiled header would cost it a second for nothing.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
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
