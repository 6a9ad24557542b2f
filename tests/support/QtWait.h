#pragma once
// Waiting for a condition while Qt's event loop runs: timers fire, queued
// signals arrive and deferred deletions happen while the test waits, so a
// window or the player can make the condition come true.

#include "support/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <chrono>
#include <thread>

namespace velmora::test {

// Runs the event loop until the condition holds (true) or the limit has
// passed (false; the condition is asked once more at the end). Between
// rounds of events it sleeps `step` (longer for a condition that costs).
template <class Condition>
bool qtWaitFor(Condition&& condition, std::chrono::milliseconds limit = kWaitLimit,
               std::chrono::milliseconds step = std::chrono::milliseconds(1)) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limit.count()) {
        if (condition()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (condition()) return true;
        // Nothing was waiting in the loop: give other threads the processor.
        std::this_thread::sleep_for(step);
    }
    return bool(condition());
}

// Delivers every event already posted (a window's update request and the
// paints it brings, queued signals, deferred deletions) without waiting for
// any that a timer may post later.
inline void deliverPostedEvents() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace velmora::test
