#pragma once
// Runs one plug-in renderer on a thread of its own: it starts the renderer
// there (loading presets never holds up the caller), feeds it the playing
// channel's sound each frame, paces itself to 30 frames a second (dropping
// frames when it falls behind, never queueing them), and keeps the newest
// frame in a double buffer the window paints from.
//
// Threads: every public method is for the owner's thread (the window's);
// the frame callback runs on the render thread and must only post work.
// stop() asks the thread to end and joins it within a time limit; a thread
// that does not end in time is left to finish alone (it frees its renderer
// itself when it ends, never anyone under it) and one line goes to standard
// error.

#include "vis/plugins/PluginHost.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmora::vis::plugins {

// Where the sound comes from, read on the render thread once a frame.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    // The newest block of what plays now; false while nothing plays (the
    // window then shows its background).
    virtual bool read(AudioBlock& block) = 0;
    // Brings the facts of what plays now up to date (position, length, rate,
    // channels; the title stays), on the render thread about once a second
    // while sound comes in. False when it knows nothing newer.
    virtual bool refresh(TrackFacts&) { return false; }
};

class PluginRunner {
public:
    enum class Status { Idle, Starting, Running, Failed };
    static constexpr int kFramesPerSecond = 30;
    static constexpr std::chrono::milliseconds kStopLimit{1000};
    // How often the song's facts are brought up to date while it plays.
    static constexpr std::chrono::milliseconds kTrackRefresh{1000};

    explicit PluginRunner(std::shared_ptr<SoundSource> source);
    ~PluginRunner();
    PluginRunner(const PluginRunner&) = delete;
    PluginRunner& operator=(const PluginRunner&) = delete;

    // Ends any running renderer (stop), then starts this one at width x
    // height on a new thread. Returns at once.
    void start(std::unique_ptr<Renderer> renderer, int width, int height);
    // Ends the running renderer. True when its thread ended within `limit`
    // (or none ran).
    bool stop(std::chrono::milliseconds limit = kStopLimit);

    Status status() const;
    // Why the last start failed.
    std::string failure() const;
    // True while frames of a playing channel are coming in.
    bool showing() const;
    std::uint64_t frames() const;

    // Requests carried out by the render thread before its next frame.
    void resize(int width, int height);
    void setModule(int index);
    // The song's facts; the render thread keeps them up to date from the
    // sound source while it plays.
    void setTrack(const TrackFacts& facts);
    void click(int x, int y);
    // Settings for the running plug-in (an actor's parameters), carried out
    // in the order given.
    void setParameters(ParamSettings settings);

    // Calls paint with the newest frame (under the frame lock: keep it short).
    void withFrame(const std::function<void(const Surface&)>& paint) const;
    // Called on the render thread after each new frame and each change of
    // status or of showing().
    void setFrameCallback(std::function<void()> callback);

    // Render threads alive in the process (also those left to end alone).
    static int liveThreads();

    // What the owner and the render thread share (PluginRunner.cpp).
    struct Shared;

private:
    std::shared_ptr<SoundSource> source_;
    std::shared_ptr<Shared> shared_;
    std::function<void()> callback_;
};

} // namespace velmora::vis::plugins
