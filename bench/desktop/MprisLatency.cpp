// A media-controls client on the session bus: calls PlayPause on the player
// and waits for the PropertiesChanged signal that carries the new
// PlaybackStatus, RUNS times; prints each time and the median in ms.
// Usage: mpris_latency_bench [RUNS]   (the player must be playing)

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Each run starts a nested event loop, sends the call without waiting for its reply, and lets the
// signal handler store the new status and end the loop. A timer ends the same loop if no signal
// comes, and an empty status afterwards tells the two cases apart. The signal is connected once,
// before the first call, so that the first change is not missed.
constexpr const char* kService = "org.mpris.MediaPlayer2.velmora";
constexpr const char* kPath = "/org/mpris/MediaPlayer2";

class Watcher : public QObject {
    Q_OBJECT
public:
    QString status;
    // Points at the local loop of the current run, so main sets it anew before each call.
    QEventLoop* loop = nullptr;
public slots:
    void changed(const QString& interface, const QVariantMap& props, const QStringList&) {
        // The same signal also reports other interfaces and properties, such as a volume change;
        // these must not stop the clock.
        if (interface != "org.mpris.MediaPlayer2.Player" || !props.contains("PlaybackStatus"))
            return;
        status = props["PlaybackStatus"].toString();
        if (loop) loop->quit();
    }
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher;
    bus.connect(kService, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", &watcher,
                SLOT(changed(QString, QVariantMap, QStringList)));
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QEventLoop loop;
        watcher.loop = &loop;
        // Without this, the status of the previous run would make a timeout look like an answer.
        watcher.status.clear();
        // With the loop as its context, the timer is dropped when the loop is destroyed, so a
        // leftover one cannot cut a later run short.
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        // PlayPause toggles, so the runs alternate between pausing and resuming; an even number
        // leaves the player as it was.
        bus.asyncCall(QDBusMessage::createMethodCall(kService, kPath,
                                                     "org.mpris.MediaPlayer2.Player", "PlayPause"));
        loop.exec();
        const double t = double(clock.nsecsElapsed()) / 1e6;
        if (watcher.status.isEmpty()) {
            std::fprintf(stderr, "run %d: no PlaybackStatus change within 2 s\n", i + 1);
            return 1;
        }
        std::printf("run %2d: %-7s %.2f ms\n", i + 1, qPrintable(watcher.status), t);
        ms.push_back(t);
    }
    // Sorting serves the median and also puts the minimum at the front and the maximum at the
    // back.
    std::sort(ms.begin(), ms.end());
    const double median =
        ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    std::printf(
        "MPRIS2 PlayPause to PropertiesChanged: median %.2f ms over %zu runs (min %.2f, max "
        "%.2f)\n",
        median, ms.size(), ms.front(), ms.back());
    return 0;
}

#include "MprisLatency.moc"
