/*
 * Switches the screen saver by blocking calls on the bus, with cookie_ as the only record of the
 * state. setEnabled sends a call only when the state must change, and alters cookie_ only after a
 * good reply, so a failed call can be repeated.
 */
#include "options/playback/ScreenSaverInhibit.h"

#include <QDBusMessage>

namespace velmora::options::playback {

namespace {

constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
// A service that does not answer holds up the user for this long at most.
constexpr int kReplyLimitMs = 2000;

} // namespace

ScreenSaverInhibit::ScreenSaverInhibit(QDBusConnection bus) : bus_(std::move(bus)) {}

// A held cookie is given back here, which may block up to the reply limit.
ScreenSaverInhibit::~ScreenSaverInhibit() {
    if (cookie_) setEnabled(true);
}

bool ScreenSaverInhibit::setEnabled(bool on) {
    error_.clear();
    if (on == enabled()) return true;
    if (!bus_.isConnected()) {
        error_ = "no session bus";
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, on ? "UnInhibit" : "Inhibit");
    if (on)
        call << *cookie_;
    else
        call << QString("Velmora") << QString("The screen saver is switched off in Velmora");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kReplyLimitMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        error_ = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        return false;
    }
    if (on) {
        cookie_.reset();
        return true;
    }
    const QList<QVariant> args = reply.arguments();
    bool ok = false;
    // The conversion result decides, not the number, so a cookie of 0 is accepted as a real one.
    const std::uint32_t cookie = args.isEmpty() ? 0 : args.first().toUInt(&ok);
    if (!ok) {
        error_ = "the screen saver service gave no cookie";
        return false;
    }
    cookie_ = cookie;
    return true;
}

} // namespace velmora::options::playback
