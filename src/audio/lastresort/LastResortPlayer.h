#pragma once
// The last-resort player: files no decoder of the engine opens are played by
// the system's media framework (GStreamer playbin). It offers what the player
// uses of it: active or not, clear, render a file, play, pause, stop, state,
// balance -10000..10000, position in whole seconds (setting it seeks) and the
// duration in milliseconds.
//
// The audio sink is a GStreamer description chosen by the caller
// ("autoaudiosink" normally; tests use "fakesink sync=true").
//
// Threads: one thread (the window thread) uses an instance. GStreamer runs
// its own streaming threads; news from them (end of stream, errors) is read
// from the pipeline's bus whenever the state or position is asked for.
//
// Position and duration queries travel through the pipeline's elements, and
// an element that is stuck (a decoder that failed half way) can hold them
// for ever. Each query therefore runs on a short-lived thread of its own and
// is waited for at most kQueryLimitMs; past that the last answer is given,
// and no new query is sent until the stuck one has come back.

#include <cstdint>
#include <memory>
#include <string>

typedef struct _GstElement GstElement;

namespace audio {

class LastResortPlayer {
public:
    enum class State { Stopped, Paused, Playing };

    static constexpr int kQueryLimitMs = 500;

    explicit LastResortPlayer(std::string audioSink = "autoaudiosink");
    ~LastResortPlayer();
    LastResortPlayer(const LastResortPlayer&) = delete;
    LastResortPlayer& operator=(const LastResortPlayer&) = delete;

    // GStreamer could be started (false: nothing here works).
    static bool available();

    bool active() const { return pipeline_ != nullptr; }
    bool setActive(bool active); // builds or tears down the pipeline
    void clear();                // stop and forget the file

    // Prepares the file for playing (stopped at its start). Returns whether
    // GStreamer can play it; waits at most `timeoutMs` for it to find out.
    bool renderFile(const std::string& path, int timeoutMs = 5000);

    bool play();
    bool pause();
    bool stop(); // back to the start, stopped
    State state();
    bool setState(State state);

    bool setBalance(int balance); // -10000 (left) .. 10000 (right)
    int balance() const { return balance_; }

    int positionSeconds();
    bool setPositionSeconds(int seconds);
    std::int64_t durationMs();

    bool ended() { return pollBus(), ended_; }

private:
    struct PendingQuery;
    enum class Query { Position, Duration };
    // The answer in nanoseconds; false when the pipeline gave none in time
    // or could not answer.
    bool boundedQuery(Query query, std::int64_t& nanoseconds);
    void pollBus();

    std::string sinkDescription_;
    GstElement* pipeline_ = nullptr;
    GstElement* panorama_ = nullptr;
    bool rendered_ = false;
    bool ended_ = false;
    bool failed_ = false;
    State state_ = State::Stopped;
    int balance_ = 0;
    std::shared_ptr<PendingQuery> stuck_; // a query that has not come back
    std::int64_t lastPositionNs_ = 0;
    std::int64_t lastDurationNs_ = 0;
};

} // namespace audio
