/*
 * Turns the command line's web options into server options, builds the front end on them and tells
 * the user on standard error where to open it. An empty listen option leaves the address and port
 * at the defaults of WebServerOptions.
 */
#include "ui/web/make_web_front_end.h"

#include <cstdio>
#include <stdexcept>

#include "ui/web/web_frontend.h"

namespace kestrel {

std::unique_ptr<FrontEnd> make_web_front_end(Console& console, const VideoMemory& video,
                                             const WebFrontEndOptions& options, uint64_t now_us) {
    WebServerOptions server;
    if (!options.listen.empty()) {
        try {
            parse_listen_address(options.listen, server.address, server.port);
        } catch (const std::invalid_argument& e) {
            // std::invalid_argument is a logic_error, which a handler for the promised
            // std::runtime_error would miss, so it is rethrown as one with the option's name in
            // front.
            throw std::runtime_error(std::string("--listen: ") + e.what());
        }
    }
    server.tls_cert = options.tls_cert;
    server.tls_key = options.tls_key;
    server.palette = frame_palette(options.colour);
    auto front_end = std::make_unique<WebFrontend>(
        console, video, server, now_us, std::make_unique<SignalCatcher>(), options.scrollback_rows);
    if (!is_loopback_address(server.address))
        std::fprintf(stderr,
                     "kestrel: warning: listening on %s, beyond this machine: anyone who has the "
                     "address below can watch the session\n",
                     server.address.c_str());
    std::fprintf(stderr, "kestrel: open %s\n", front_end->url().c_str());
    return front_end;
}

}  // namespace kestrel
