#pragma once
// Files opened while the player runs (a double-click in the file manager, a
// second "velmora FILE" in a terminal) are handed to the running copy over a
// local socket beside the instance lock; the second copy then ends quietly.
//
// The message is "velmora-open 1", then each path, every part ended by a NUL,
// and an empty part at the end; the running copy answers "ok\n" once it has
// the whole message. Paths are made absolute by the sender, whose working
// folder the running copy does not know. Only a peer of the same user is
// heard (the folder is private to the user, and the peer's credentials are
// checked as well).

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace velmora::app {

// The socket's path: "Velmora.socket" in the folder of the instance lock.
std::filesystem::path handOverSocketPath(const std::filesystem::path& lockFolder);

// The message for these paths (already absolute).
QByteArray encodeHandOver(const QStringList& paths);
enum class HandOverParse { Incomplete, Complete, Invalid };
// Reads a message received so far; paths is filled once it is Complete.
HandOverParse decodeHandOver(const QByteArray& bytes, QStringList* paths);

// The second copy's side: sends the paths (relative ones made absolute against
// the current folder) and waits up to timeoutMs for the answer, retrying the
// connection while the running copy is still creating its windows. False when
// no running copy took them.
bool sendToRunningCopy(const std::filesystem::path& socket, const std::vector<std::string>& args,
                       int timeoutMs);

// The running copy's side.
class HandOverServer : public QObject {
    Q_OBJECT
public:
    explicit HandOverServer(QObject* parent = nullptr);
    ~HandOverServer() override;
    // Listens on the path. Called only while holding the instance lock, so a
    // socket file already there is left by a copy that was killed: it is
    // removed and replaced. False (with error()) when listening fails.
    bool listen(const std::filesystem::path& socket);
    const QString& error() const { return error_; }

signals:
    void filesReceived(const QStringList& paths);

private:
    void accept();

    QLocalServer* server_;
    QString error_;
};

} // namespace velmora::app
