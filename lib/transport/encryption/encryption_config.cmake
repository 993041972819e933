# The encryption deployment compiled in: a generated header per variant.
#   quillo_encryption_build_config  the app's (cache values, or the test
#                                   deployment with QUILLO_PIN_TEST_KEYRING)
#   quillo_encryption_test_config   the reference server's test deployment
#                                   from tests/server/keys, for test targets

set(QUILLO_TEST_KEYS_DIR ${PROJECT_SOURCE_DIR}/tests/server/keys)

# Reads the test key and protocol files into TEST_* variables of the caller.
function(quillo_read_test_deployment)
    set(key_file ${QUILLO_TEST_KEYS_DIR}/test-only-signing-key.json)
    set(protocol_file ${QUILLO_TEST_KEYS_DIR}/test-protocol.json)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${key_file} ${protocol_file})
    file(READ ${key_file} key_json)
    file(READ ${protocol_file} protocol_json)
    string(JSON kid GET "${key_json}" keyId)
    string(JSON public_key GET "${key_json}" publicKey)
    string(JSON host_count LENGTH "${protocol_json}" hosts)
    math(EXPR last "${host_count} - 1")
    set(keyring "{")
    foreach(index RANGE ${last})
        string(JSON host GET "${protocol_json}" hosts ${index})
        if(index GREATER 0)
            string(APPEND keyring ",")
        endif()
        string(APPEND keyring "\"${host}\":{\"${kid}\":\"${public_key}\"}")
    endforeach()
    string(APPEND keyring "}")
    set(TEST_KEYRING "${keyring}" PARENT_SCOPE)
    foreach(pair handshakeLabel:HANDSHAKE httpRequestWord:HTTP_REQUEST httpResponseWord:HTTP_RESPONSE
                 socketOutboundWord:SOCKET_OUTBOUND socketInboundWord:SOCKET_INBOUND)
        string(REPLACE ":" ";" parts ${pair})
        list(GET parts 0 field)
        list(GET parts 1 name)
        string(JSON value GET "${protocol_json}" ${field})
        set(TEST_${name} "${value}" PARENT_SCOPE)
    endforeach()
endfunction()

quillo_read_test_deployment()

function(quillo_write_encryption_config target header namespace keyring directory handshake request response
         outbound inbound)
    set(CFG_NAMESPACE ${namespace})
    set(CFG_KEYRING "${keyring}")
    set(CFG_DIRECTORY "${directory}")
    set(CFG_HANDSHAKE "${handshake}")
    set(CFG_HTTP_REQUEST "${request}")
    set(CFG_HTTP_RESPONSE "${response}")
    set(CFG_SOCKET_OUTBOUND "${outbound}")
    set(CFG_SOCKET_INBOUND "${inbound}")
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/generated/${target})
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/encryption_build_config.h.in ${folder}/quillo_build/${header} @ONLY)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${folder})
    target_link_libraries(${target} INTERFACE quillo_encryption)
endfunction()

if(QUILLO_PIN_TEST_KEYRING)
    message(STATUS "Encryption: the app pins the reference server's TEST keyring")
    quillo_write_encryption_config(quillo_encryption_build_config encryption_build_config.h quillo::build_config
        "${TEST_KEYRING}" "${QUILLO_DIRECTORY_ENDPOINT}" "${TEST_HANDSHAKE}" "${TEST_HTTP_REQUEST}"
        "${TEST_HTTP_RESPONSE}" "${TEST_SOCKET_OUTBOUND}" "${TEST_SOCKET_INBOUND}")
else()
    quillo_write_encryption_config(quillo_encryption_build_config encryption_build_config.h quillo::build_config
        "${ENC_KEYRING}" "${QUILLO_DIRECTORY_ENDPOINT}" "${ENC_HANDSHAKE_LABEL}" "${ENC_HTTP_REQUEST_WORD}"
        "${ENC_HTTP_RESPONSE_WORD}" "${ENC_SOCKET_OUTBOUND_WORD}" "${ENC_SOCKET_INBOUND_WORD}")
endif()

quillo_write_encryption_config(quillo_encryption_test_config encryption_test_config.h quillo::testing::test_deployment
    "${TEST_KEYRING}" "" "${TEST_HANDSHAKE}" "${TEST_HTTP_REQUEST}" "${TEST_HTTP_RESPONSE}"
    "${TEST_SOCKET_OUTBOUND}" "${TEST_SOCKET_INBOUND}")
