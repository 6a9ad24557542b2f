#pragma once
// A private session bus from dbus-run-session with a screen-saver service of
// the test's own on it (screensaver_service.py, run by Debian's python3 with
// python3-dbus): the address to connect to, the cookies the service holds.

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <fstream>
#include <iterator>
#include <string>

namespace velmora::test {

class ScreenSaverBus {
public:
    ScreenSaverBus() {
        const std::string ready = dir_.file("address");
        pid_ = startProgram(
            {"dbus-run-session", "--", "/usr/bin/python3", VELMORA_SCREENSAVER_SERVICE, ready},
            ChildStreams{-1, -1, dir_ / "log"});
        waitFor([&] { return std::filesystem::exists(ready); }, std::chrono::seconds(20));
        std::ifstream in(ready);
        address_ = std::string(std::istreambuf_iterator<char>(in), {});
    }
    ~ScreenSaverBus() {
        if (!address_.empty()) {
            QDBusConnection bus = connection();
            bus.call(QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver",
                                                    "/org/freedesktop/ScreenSaver",
                                                    "org.freedesktop.ScreenSaver", "Quit"));
            QDBusConnection::disconnectFromBus("velmora-test-probe");
        }
        stopProgram(pid_, std::chrono::seconds(5));
    }
    ScreenSaverBus(const ScreenSaverBus&) = delete;
    ScreenSaverBus& operator=(const ScreenSaverBus&) = delete;

    bool up() const { return !address_.empty(); }
    const std::string& address() const { return address_; }
    std::string log() const {
        std::ifstream in(dir_ / "log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A connection of the test's own, apart from the one under test.
    QDBusConnection connection() const {
        return QDBusConnection::connectToBus(QString::fromStdString(address_),
                                             "velmora-test-probe");
    }
    // "cookie:application:reason" for each inhibit the service holds.
    QStringList held() const {
        const QDBusMessage reply = connection().call(QDBusMessage::createMethodCall(
            "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
            "org.freedesktop.ScreenSaver", "Held"));
        return reply.arguments().isEmpty() ? QStringList{"(no answer)"}
                                           : reply.arguments().first().toStringList();
    }

private:
    TempDir dir_{"velmora-bus"};
    pid_t pid_ = -1;
    std::string address_;
};

} // namespace velmora::test
