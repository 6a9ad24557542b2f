#pragma once
// The UI thread's longest stretch without turning its event loop, seen by a
// 5 ms timer. Time the thread spent ready but waiting for a core (a loaded
// machine, the scheduler's run queue in /proc/thread-self/schedstat) is taken
// out: what is left is the time it was blocked or busy, which is what a
// frozen window means.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace velmora::test {

// Nanoseconds this thread has waited in the run queue (0 where unknown).
inline std::int64_t runQueueWaitNs() {
    std::ifstream in("/proc/thread-self/schedstat");
    std::int64_t running = 0, waiting = 0;
    if (!(in >> running >> waiting)) return 0;
    return waiting;
}

class UiGapProbe {
public:
    UiGapProbe() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
        waited_ = runQueueWaitNs();
        timer_.start();
    }
    qint64 longestMs() const { return longestNs_ / 1000000; }

private:
    void tick() {
        const std::int64_t waited = runQueueWaitNs();
        const std::int64_t gap = clock_.nsecsElapsed() - (waited - waited_);
        longestNs_ = std::max(longestNs_, gap);
        clock_.restart();
        waited_ = waited;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    std::int64_t waited_ = 0;
    std::int64_t longestNs_ = 0;
};

} // namespace velmora::test
