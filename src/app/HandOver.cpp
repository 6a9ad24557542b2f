/*
 * Passes file paths from a second start of the program to the running one over a Unix domain
 * socket. On the sending side, sendToRunningCopy encodes the paths into one message, connects with
 * retries and waits for the answer. On the receiving side, HandOverServer keeps a buffer for each
 * connection and decodes all of it again whenever bytes arrive, until the message is whole or
 * invalid. encodeHandOver and decodeHandOver have to agree on the layout, so a change to one needs
 * the same change in the other.
 */
#include "app/HandOver.h"

#include "common/CommandLine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora::app {
namespace {

constexpr char kMagic[] = "velmora-open 1";
constexpr qsizetype kMaxMessageBytes = 4 << 20; // far beyond any real list of paths
constexpr int kPeerTimeoutMs = 5000;            // a peer that stops sending is dropped

// True when the peer of a connected local socket runs as this user.
bool peerIsThisUser(const QLocalSocket& socket) {
    // The kernel records these credentials when the connection is made, so nothing the peer sends
    // is relied on. A closed socket or a failed lookup counts as another user.
    struct ucred cred {};
    socklen_t len = sizeof cred;
    const int fd = int(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
           cred.uid == ::getuid();
}

} // namespace

std::filesystem::path handOverSocketPath(const std::filesystem::path& lockFolder) {
    return lockFolder / "Velmora.socket";
}

// For /a and /b the bytes are the magic, NUL, /a, NUL, /b, NUL, NUL. An empty list still gives a
// whole message, the magic and two NULs.
QByteArray encodeHandOver(const QStringList& paths) {
    QByteArray out(kMagic);
    out.append('\0');
    for (const QString& p : paths) {
        if (p.isEmpty()) continue; // an empty part ends the message
        out.append(QFile::encodeName(p));
        out.append('\0');
    }
    out.append('\0');
    return out;
}

// The first part is compared as a prefix, because it may have arrived only partly: "velm" is
// Incomplete, while "hello" is Invalid at once. paths is left untouched unless the message is
// Complete.
HandOverParse decodeHandOver(const QByteArray& bytes, QStringList* paths) {
    const QList<QByteArray> parts = bytes.split('\0');
    // split gives one part after the last NUL: a whole message ends in "\0\0",
    // so its last two parts are empty.
    if (parts.size() >= 1 && parts[0] != QByteArray(kMagic).left(parts[0].size()))
        return HandOverParse::Invalid;
    if (parts.size() < 2) return HandOverParse::Incomplete;
    // A NUL has been seen, so the first part is final and must now match in full.
    if (parts[0] != kMagic) return HandOverParse::Invalid;
    // The last part is left out because it may still be growing. The magic, /a and two NULs split
    // into four parts; the loop meets the empty one at i = 2, and 2 + 2 equals the size, so the
    // message is whole. With one NUL after /a there are three parts and the result is Incomplete.
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        if (parts[i].isEmpty()) {
            // The end: nothing may follow it.
            if (i + 2 != parts.size() || !parts.last().isEmpty()) return HandOverParse::Invalid;
            if (paths) {
                paths->clear();
                for (qsizetype k = 1; k < i; ++k)
                    paths->append(QFile::decodeName(parts[k]));
            }
            return HandOverParse::Complete;
        }
    }
    return HandOverParse::Incomplete;
}

bool sendToRunningCopy(const std::filesystem::path& socketPath,
                       const std::vector<std::string>& args, int timeoutMs) {
    // Plain POSIX calls: this runs before the second copy starts its toolkit,
    // so that handing over costs no connection to the display.
    QStringList paths;
    for (const std::string& arg : fileArguments(args)) {
        const QString p = QFile::decodeName(QByteArray::fromStdString(arg));
        paths << (QDir::isAbsolutePath(p) ? p : QDir::current().absoluteFilePath(p));
    }
    const QByteArray message = encodeHandOver(paths);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = socketPath.string();
    // sun_path must hold the closing NUL too, so a name of exactly its size is already too long.
    if (name.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    QElapsedTimer clock;
    clock.start();
    // Never negative, because poll() takes a negative timeout as a wait without end.
    const auto left = [&] { return std::max<int>(0, timeoutMs - int(clock.elapsed())); };
    while (true) {
        // Each attempt gets a new socket, as one whose connect() failed cannot be relied on for
        // another try.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            bool sent = true;
            // send() may take only part of the message, so the loop goes on from the offset
            // reached. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that
            // would end the process.
            for (qsizetype off = 0; sent && off < message.size();) {
                const ssize_t n = ::send(fd, message.constData() + off,
                                         std::size_t(message.size() - off), MSG_NOSIGNAL);
                if (n > 0)
                    off += n;
                else if (n < 0 && errno != EINTR)
                    sent = false;
            }
            QByteArray answer;
            while (sent && !answer.contains('\n') && left() > 0) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, left()) <= 0) continue;
                char buffer[16];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0)
                    answer.append(buffer, n);
                else if (n == 0 || errno != EINTR)
                    break;
            }
            ::close(fd);
            // Once connected, the attempt is final: a missing or different answer gives false and
            // the message is not sent again.
            return answer.startsWith("ok\n");
        }
        // Saved first, because close() may overwrite errno.
        const int err = errno;
        ::close(fd);
        // Nobody listens yet: the running copy may still be creating its windows.
        if ((err != ECONNREFUSED && err != ENOENT && err != EAGAIN) || left() == 0) return false;
        ::usleep(50'000);
    }
}

HandOverServer::HandOverServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &HandOverServer::accept);
}

HandOverServer::~HandOverServer() = default;

bool HandOverServer::listen(const std::filesystem::path& socketPath) {
    const QString name = QFile::decodeName(QByteArray::fromStdString(socketPath.string()));
    // The option is applied when listening starts, so it has to be set before listen().
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (server_->listen(name)) return true;
    if (server_->serverError() == QAbstractSocket::AddressInUseError) {
        // We hold the instance lock, so no other copy listens there.
        QLocalServer::removeServer(name);
        if (server_->listen(name)) return true;
    }
    error_ = name + ": " + server_->errorString();
    return false;
}

void HandOverServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        // The buffer lives as long as its socket: disconnecting schedules the socket's deletion,
        // and its destroyed signal frees the buffer.
        auto* buffer = new QByteArray;
        connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
        // New data does not restart this timer, so the limit covers the whole exchange. With the
        // socket as context, nothing runs if the socket is gone first.
        QTimer::singleShot(kPeerTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            QStringList paths;
            const HandOverParse parsed = buffer->size() > kMaxMessageBytes
                                             ? HandOverParse::Invalid
                                             : decodeHandOver(*buffer, &paths);
            if (parsed == HandOverParse::Incomplete) return;
            if (parsed == HandOverParse::Invalid) {
                socket->abort();
                return;
            }
            // The answer goes out before the signal, so the sender does not have to wait while the
            // files are added.
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            emit filesReceived(paths);
        });
    }
}

} // namespace velmora::app
