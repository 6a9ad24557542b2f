#pragma once
// A tiny HTTP server on 127.0.0.1 for the network tests: one thread accepts,
// each connection gets a thread that reads the request head and hands it to
// the handler, which writes whatever answer the test needs (or none).

#include "support/Wait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

class LoopbackServer {
public:
    // handler(request head, connection socket, server)
    using Handler = std::function<void(const std::string&, int, LoopbackServer&)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackServer() {
        stopping_ = true;
        acceptor_.join();
        std::lock_guard<std::mutex> lock(m_);
        for (std::thread& t : connections_)
            t.join();
        ::close(fd_);
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    bool stopping() const { return stopping_; }
    // A pause of the server's (a slow or stalled peer is what some tests
    // serve): `ms` pass, or less when the server stops.
    void idle(int ms) const {
        velmora::test::waitFor([this] { return stopping_.load(); }, std::chrono::milliseconds(ms),
                               std::chrono::milliseconds(10));
    }

    static bool send(int fd, const std::string& data) {
        std::size_t at = 0;
        while (at < data.size()) {
            ssize_t n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += std::size_t(n);
        }
        return true;
    }

    // The request heads seen so far.
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(m_);
        return requests_;
    }

private:
    void acceptLoop() {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::lock_guard<std::mutex> lock(m_);
            connections_.emplace_back([this, c] { serve(c); });
        }
    }

    void serve(int c) {
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos && !stopping_) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            head.append(buf, std::size_t(n));
            if (head[0] == '\x16') break; // a TLS handshake: answer it in plain text
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            requests_.push_back(head);
        }
        if (!stopping_) handler_(head, c, *this);
        ::close(c);
    }

    Handler handler_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex m_;
    std::vector<std::thread> connections_;
    std::vector<std::string> requests_;
};

// The path of a request head ("GET /x HTTP/1.1" gives "/x").
inline std::string requestPath(const std::string& head) {
    std::size_t a = head.find(' ');
    std::size_t b = head.find(' ', a + 1);
    if (a == std::string::npos || b == std::string::npos) return {};
    return head.substr(a + 1, b - a - 1);
}

// An ICY body: the sound with a metadata block after every `metaint` bytes.
inline std::string withMetadata(const std::string& sound, std::size_t metaint, std::string meta) {
    meta.resize((meta.size() + 15) / 16 * 16, '\0');
    std::string out;
    for (std::size_t at = 0; at < sound.size(); at += metaint) {
        out += sound.substr(at, metaint);
        if (at + metaint <= sound.size()) out += char(meta.size() / 16) + meta;
    }
    return out;
}

} // namespace nettest
