#pragma once
// Waiting for something to happen instead of sleeping a fixed time: the test
// goes on as soon as the condition holds, and a slow machine gets the whole
// limit before the test fails.

#include <chrono>
#include <thread>

namespace velmora::test {

inline constexpr std::chrono::milliseconds kWaitLimit{10000};

// Checks the condition every `step` until it holds (true) or the limit has
// passed (false; the condition is asked once more at the end). A condition
// that costs something (a connection, a program run) takes a longer step.
template <class Condition>
bool waitFor(Condition&& condition, std::chrono::milliseconds limit = kWaitLimit,
             std::chrono::milliseconds step = std::chrono::milliseconds(1)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(step);
    }
    return bool(condition());
}

} // namespace velmora::test
