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
// passed (false; the condition is asked once more at the end).
template <class Condition>
bool qtWaitFor(Condition&& condition, std::chrono::milliseconds limit = kWaitLimit) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limit.count()) {
        if (condition()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (condition()) return true;
        // Nothing was waiting in the loop: give other threads the processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bool(condition());
}

} // namespace velmora::test
