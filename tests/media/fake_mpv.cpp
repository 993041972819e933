// A library that passes for libmpv by name only: it reports the client API
// version it is built with and has no other function.
extern "C" __attribute__((visibility("default"))) unsigned long mpv_client_api_version()
{
    return (static_cast<unsigned long>(FAKE_MPV_API_MAJOR) << 16) | FAKE_MPV_API_MINOR;
}
