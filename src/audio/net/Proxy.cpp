/*
 * Splits a proxy setting into credentials, server and port, and rejects it whole when the server
 * or port does not fit. Credentials are cut off first, so their colons cannot be taken for the
 * port's. Nothing is resolved or contacted, so success speaks for the form only.
 */
#include "audio/net/Proxy.h"

namespace audio::net {

std::optional<Proxy> Proxy::parse(std::string_view text) {
    Proxy p;
    // The last "@" ends the credentials: a password may hold "@" itself.
    std::size_t at = text.rfind('@');
    std::string_view hostPort = text;
    if (at != std::string_view::npos) {
        std::string_view cred = text.substr(0, at);
        hostPort = text.substr(at + 1);
        std::size_t colon = cred.find(':');
        p.user = std::string(cred.substr(0, colon));
        if (colon != std::string_view::npos) p.password = std::string(cred.substr(colon + 1));
    }
    std::size_t colon = hostPort.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view server = hostPort.substr(0, colon);
    std::string_view port = hostPort.substr(colon + 1);
    // An IPv6 address needs its brackets: [::1]:3128 passes, while ::1:3128 fails because its
    // server part holds bare colons.
    if (server.front() == '[' ? server.back() != ']' : server.find(':') != std::string_view::npos)
        return std::nullopt;
    for (char c : server)
        if (c == '/' || c == ' ' || c == '\t' || c == '?' || c == '#' || c == '@')
            return std::nullopt;
    // Five digits at most keep value below 100000, so it cannot overflow before the range check.
    if (port.empty() || port.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value == 0 || value > 65535) return std::nullopt;
    p.server = std::string(server);
    p.port = value;
    return p;
}

std::string Proxy::display() const {
    return server + ":" + std::to_string(port);
}

} // namespace audio::net
