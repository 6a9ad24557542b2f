#pragma once
// The proxy setting "[user:pass@]server:port". The password never leaves
// this structure except to libcurl: display() and every message show the
// server and port only.

#include <optional>
#include <string>
#include <string_view>

namespace audio::net {

struct Proxy {
    std::string user, password; // empty when the setting has none
    std::string server;         // host name, IPv4 address or [IPv6]
    unsigned port = 0;

    // nullopt when the text is not of that form (no server, no port, a port
    // that is not a number from 1 to 65535).
    static std::optional<Proxy> parse(std::string_view text);

    // "server:port", for the user to see; credentials are never in it.
    std::string display() const;
    bool hasCredentials() const { return !user.empty() || !password.empty(); }
};

} // namespace audio::net
