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

#include <cstdint>
#include <string>

typedef struct _GstElement GstElement;

namespace audio {

class LastResortPlayer {
public:
    enum class State { Stopped, Paused, Playing };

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
    void pollBus();

    std::string sinkDescription_;
    GstElement* pipeline_ = nullptr;
    GstElement* panorama_ = nullptr;
    bool rendered_ = false;
    bool ended_ = false;
    bool failed_ = false;
    State state_ = State::Stopped;
    int balance_ = 0;
};

} // namespace audio
