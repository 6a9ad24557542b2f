#pragma once
// Runs one plug-in renderer on a thread of its own: it starts the renderer
// there (loading presets never holds up the caller), feeds it the playing
// channel's sound each frame, paces itself to 30 frames a second (dropping
// frames when it falls behind, never queueing them), and keeps the newest
// frame in a double buffer the window paints from.
//
// Threads: every public method is for the owner's thread (the window's);
// the frame callback runs on the render thread and must only post work.
// stop() asks the thread to end and joins it. The thread looks at the
// request between every step (a wait for its turn, a preset load, a frame),
// so it ends after the step it is in; when that step takes longer than the
// time limit (software GL under a slow machine or valgrind), stop() returns
// without waiting further and the thread is kept on a list of ending
// threads: it is joined as soon as it has ended, never detached, and every
// render thread started after it, of any runner, waits until it has ended
// before it starts its renderer. No render thread touches the sound source
// or the owner's callback once stop() has returned.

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
    // How long stop() waits for the thread to end: the owner is a window,
    // whose thread must not stand still for long.
    static constexpr std::chrono::milliseconds kStopLimit{500};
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
    // and was joined (or none ran); false when it is still in a step and
    // goes on the list of ending threads (see above).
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

    // Render threads alive in the process (also those still ending).
    static int liveThreads();
    // Waits up to `limit` until every ending thread of the process has
    // ended and joins them; true when none is left. For the end of the
    // program, before what the threads may still use (GL, Qt) goes.
    static bool waitForEndingThreads(std::chrono::milliseconds limit);

    // What the owner and the render thread share (PluginRunner.cpp).
    struct Shared;

private:
    std::shared_ptr<SoundSource> source_;
    std::shared_ptr<Shared> shared_;
    std::function<void()> callback_;
};

} // namespace velmora::vis::plugins
