# The SFU's signalling codec inside the webrtcbin module: the messages are
# compiled from proto/sfu_signal.proto with protoc, so that libprotobuf, like
# GStreamer, is mapped with the first call and never at start-up. Included
# from the module's own directory, where the generated files must be made.
find_package(Protobuf REQUIRED)
set(QUILLO_SFU_DIR ${PROJECT_SOURCE_DIR}/lib/calls/sfu)
set(QUILLO_SFU_PROTO_OUT ${CMAKE_CURRENT_BINARY_DIR}/sfu_proto)
# protoc by hand: protobuf_generate names its outputs relative to the calling
# directory, which is not the schema's.
add_custom_command(
    OUTPUT ${QUILLO_SFU_PROTO_OUT}/sfu_signal.pb.cc ${QUILLO_SFU_PROTO_OUT}/sfu_signal.pb.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLO_SFU_PROTO_OUT}
    COMMAND protobuf::protoc --cpp_out ${QUILLO_SFU_PROTO_OUT} -I ${QUILLO_SFU_DIR}/proto
        ${QUILLO_SFU_DIR}/proto/sfu_signal.proto
    DEPENDS ${QUILLO_SFU_DIR}/proto/sfu_signal.proto protobuf::protoc
    COMMENT "protoc sfu_signal.proto"
    VERBATIM)
target_sources(quillo_webrtc_module PRIVATE
    ${QUILLO_SFU_DIR}/module/sfu_signal_codec_module.cpp
    ${QUILLO_SFU_PROTO_OUT}/sfu_signal.pb.cc)
target_include_directories(quillo_webrtc_module PRIVATE ${QUILLO_SFU_PROTO_OUT})
target_link_libraries(quillo_webrtc_module PRIVATE protobuf::libprotobuf)
