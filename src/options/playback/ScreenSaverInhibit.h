#pragma once
// Keeps the desktop's screen saver from starting while the user has switched
// it off: the session bus's org.freedesktop.ScreenSaver service is asked to
// Inhibit, and the cookie it returns is handed back with UnInhibit when the
// user switches the screen saver on again (and when this object goes). The
// screen saver counts as enabled unless a cookie is held. Without a bus or
// without the service nothing changes and the calls say so.
//
// Threads: the thread that owns the connection (the UI thread). Each call
// waits for the service's answer, two seconds at most.

#include <QDBusConnection>
#include <QString>
#include <cstdint>
#include <optional>

namespace velmora::options::playback {

class ScreenSaverInhibit {
public:
    static constexpr const char* kService = "org.freedesktop.ScreenSaver";
    static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";

    explicit ScreenSaverInhibit(QDBusConnection bus = QDBusConnection::sessionBus());
    ~ScreenSaverInhibit();
    ScreenSaverInhibit(const ScreenSaverInhibit&) = delete;
    ScreenSaverInhibit& operator=(const ScreenSaverInhibit&) = delete;

    bool enabled() const { return !cookie_; }
    // Switches the screen saver on (UnInhibit) or off (Inhibit). True when the
    // state is now the one asked for; false, with the state as it was and the
    // reason in lastError(), when the bus or the service did not answer.
    bool setEnabled(bool on);
    const QString& lastError() const { return error_; }

private:
    QDBusConnection bus_;
    std::optional<std::uint32_t> cookie_;
    QString error_;
};

} // namespace velmora::options::playback
