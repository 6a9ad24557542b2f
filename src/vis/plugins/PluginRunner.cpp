#include "vis/plugins/PluginRunner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <stop_token>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velmora::vis::plugins {

namespace {
std::atomic<int> gLiveThreads{0};
// The render thread's nice value, above the windows' 0.
constexpr int kRenderNice = 5;
} // namespace

struct PluginRunner::Shared {
    // Guards everything below but the frames, and the sound source's reads.
    mutable std::mutex mutex;
    std::condition_variable wake; // stop or a request
    std::condition_variable ended;
    bool stopRequested = false;
    bool done = false;
    // Requested with stopRequested: the renderer's own view of the request.
    std::stop_source stopSource;
    Status status = Status::Starting;
    std::string failure;
    std::optional<std::pair<int, int>> size;
    std::optional<int> module;
    std::optional<TrackFacts> track;
    std::optional<ParamSettings> parameters;
    std::vector<std::pair<int, int>> clicks;
    std::function<void()> callback;

    // The frames: the thread draws into back and swaps it with front.
    mutable std::mutex frameMutex;
    Surface front{0, 0};
    Surface back{0, 0};
    std::atomic<std::uint64_t> frames{0};
    std::atomic<bool> showing{false};

    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<SoundSource> source;
    std::thread thread;
    // Set under the ending list's lock (below) as the thread's last act.
    bool finished = false;

    // The callback runs under the lock, so none runs once stop() has
    // cleared it (it only posts work: holding the lock is short).
    void notify() {
        const std::lock_guard guard(mutex);
        if (callback) callback();
    }
    void setStatus(Status s, std::string why = {}) {
        const std::lock_guard guard(mutex);
        status = s;
        failure = std::move(why);
        if (callback) callback();
    }
};

namespace {

void renderLoop(std::shared_ptr<PluginRunner::Shared> shared, int width, int height);

// The render threads that were asked to end but had not ended when stop()
// gave up waiting. Each is joined once it has ended (by whoever looks
// next: a runner's start or stop, a render thread about to start, or
// waitForEndingThreads at the visualizer window's end), and no render
// thread starts its renderer while one of them still runs: plug-in
// libraries keep process-wide state, and two instances of one must never
// overlap.
struct EndingThreads {
    std::mutex mutex;
    std::condition_variable_any changed; // a thread on the list has ended
    std::vector<std::shared_ptr<PluginRunner::Shared>> threads;

    bool allFinished() const {
        return std::all_of(threads.begin(), threads.end(),
                           [](const auto& shared) { return shared->finished; });
    }
    // Joins the threads on the list that have ended (they are past their
    // last act, so the joins are at once).
    void joinFinished() {
        std::vector<std::shared_ptr<PluginRunner::Shared>> finished;
        {
            const std::lock_guard guard(mutex);
            const auto split = std::partition(threads.begin(), threads.end(),
                                              [](const auto& shared) { return !shared->finished; });
            finished.assign(std::make_move_iterator(split), std::make_move_iterator(threads.end()));
            threads.erase(split, threads.end());
        }
        for (const auto& shared : finished)
            shared->thread.join();
    }
};

// Made once and never destroyed: a thread still on it at the very end of
// the process must not be destroyed joinable (which would end the process).
EndingThreads& endingThreads() {
    static auto* list = new EndingThreads;
    return *list;
}

} // namespace

PluginRunner::PluginRunner(std::shared_ptr<SoundSource> source) : source_(std::move(source)) {}

PluginRunner::~PluginRunner() {
    stop();
}

void PluginRunner::start(std::unique_ptr<Renderer> renderer, int width, int height) {
    stop();
    endingThreads().joinFinished();
    if (!renderer) return;
    auto shared = std::make_shared<Shared>();
    shared->renderer = std::move(renderer);
    shared->source = source_;
    shared->callback = callback_;
    shared_ = shared;
    gLiveThreads.fetch_add(1);
    shared->thread = std::thread(renderLoop, shared, width, height);
}

bool PluginRunner::stop(std::chrono::milliseconds limit) {
    if (!shared_) return true;
    std::shared_ptr<Shared> shared = std::move(shared_);
    {
        const std::lock_guard guard(shared->mutex);
        shared->stopRequested = true;
        // The owner may be gone before a late frame. The sound source is
        // read under this lock after a look at the request, so from here on
        // the thread reads it no more either.
        shared->callback = nullptr;
        shared->wake.notify_all();
    }
    // Wakes a renderer that waits (for its turn, for an earlier thread).
    shared->stopSource.request_stop();
    bool ended = false;
    {
        std::unique_lock lock(shared->mutex);
        ended = shared->ended.wait_for(lock, limit, [&] { return shared->done; });
    }
    if (ended) {
        shared->thread.join();
    } else {
        // Still in a step it cannot leave: it goes on the list, to be
        // joined once it has ended, and nothing starts before that.
        EndingThreads& ending = endingThreads();
        {
            const std::lock_guard guard(ending.mutex);
            ending.threads.push_back(shared);
        }
        std::fprintf(stderr,
                     "velmora: the visualisation plug-in is still ending after %lld ms; "
                     "the next one starts once it has ended\n",
                     static_cast<long long>(limit.count()));
    }
    endingThreads().joinFinished();
    return ended;
}

bool PluginRunner::waitForEndingThreads(std::chrono::milliseconds limit) {
    EndingThreads& ending = endingThreads();
    bool all = false;
    {
        std::unique_lock lock(ending.mutex);
        all = ending.changed.wait_for(lock, limit, [&] { return ending.allFinished(); });
    }
    ending.joinFinished();
    return all;
}

PluginRunner::Status PluginRunner::status() const {
    if (!shared_) return Status::Idle;
    const std::lock_guard guard(shared_->mutex);
    return shared_->status;
}

std::string PluginRunner::failure() const {
    if (!shared_) return {};
    const std::lock_guard guard(shared_->mutex);
    return shared_->failure;
}

bool PluginRunner::showing() const {
    return shared_ && shared_->showing.load();
}

std::uint64_t PluginRunner::frames() const {
    return shared_ ? shared_->frames.load() : 0;
}

void PluginRunner::resize(int width, int height) {
    if (!shared_) return;
    const std::lock_guard guard(shared_->mutex);
    shared_->size = {width, height};
    shared_->wake.notify_all();
}

void PluginRunner::setModule(int index) {
    if (!shared_) return;
    const std::lock_guard guard(shared_->mutex);
    shared_->module = index;
    shared_->wake.notify_all();
}

void PluginRunner::setTrack(const TrackFacts& facts) {
    if (!shared_) return;
    const std::lock_guard guard(shared_->mutex);
    shared_->track = facts;
}

void PluginRunner::setParameters(ParamSettings settings) {
    if (!shared_) return;
    const std::lock_guard guard(shared_->mutex);
    // Added to those not yet carried out: each change of a dialog comes
    // alone, and two within one frame both count (the later of a name wins).
    if (!shared_->parameters) shared_->parameters.emplace();
    shared_->parameters->insert(shared_->parameters->end(), settings.begin(), settings.end());
    shared_->wake.notify_all();
}

void PluginRunner::click(int x, int y) {
    if (!shared_) return;
    const std::lock_guard guard(shared_->mutex);
    shared_->clicks.emplace_back(x, y);
}

void PluginRunner::withFrame(const std::function<void(const Surface&)>& paint) const {
    if (!shared_) return;
    const std::lock_guard guard(shared_->frameMutex);
    paint(shared_->front);
}

void PluginRunner::setFrameCallback(std::function<void()> callback) {
    callback_ = std::move(callback);
    if (!shared_) return;
    const std::lock_guard guard(shared_->mutex);
    shared_->callback = callback_;
}

int PluginRunner::liveThreads() {
    return gLiveThreads.load();
}

namespace {

// Waits until no thread on the ending list still runs; false when this
// thread is asked to end first.
bool waitForEndingThreadsBefore(const std::stop_token& stop) {
    EndingThreads& ending = endingThreads();
    {
        std::unique_lock lock(ending.mutex);
        if (!ending.changed.wait(lock, stop, [&] { return ending.allFinished(); })) return false;
    }
    ending.joinFinished();
    return true;
}

void renderLoop(std::shared_ptr<PluginRunner::Shared> shared, int width, int height) {
    using Clock = std::chrono::steady_clock;
    using Status = PluginRunner::Status;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / PluginRunner::kFramesPerSecond));
    // Named so a look at the process's threads (top -H, the benchmarks) finds it.
    pthread_setname_np(pthread_self(), "vis-render");
    // A lower priority than the window thread, so a busy plug-in (software
    // GL at a large size) takes what the windows leave: Linux applies nice
    // values per thread, and the GL driver's worker threads made from here
    // inherit it.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kRenderNice);
    const std::stop_token stop = shared->stopSource.get_token();
    std::string why;
    bool started = false;
    // Behind any earlier thread still ending: never two renderers at once
    // because a stop gave up waiting.
    if (waitForEndingThreadsBefore(stop)) {
        shared->renderer->setStopToken(stop);
        started = shared->renderer->start(width, height, &why);
        if (!started && !stop.stop_requested()) shared->setStatus(Status::Failed, why);
    }
    if (started && !stop.stop_requested()) {
        shared->setStatus(Status::Running);
        auto next = Clock::now();
        // The song's facts as the renderer last got them, and when.
        std::optional<TrackFacts> facts;
        auto factsSent = next;
        for (;;) {
            std::optional<std::pair<int, int>> size;
            std::optional<int> module;
            std::optional<TrackFacts> track;
            std::optional<ParamSettings> parameters;
            std::vector<std::pair<int, int>> clicks;
            {
                std::unique_lock lock(shared->mutex);
                shared->wake.wait_until(lock, next, [&] {
                    return shared->stopRequested || shared->size || shared->module ||
                           shared->parameters;
                });
                if (shared->stopRequested) break;
                size = std::exchange(shared->size, std::nullopt);
                module = std::exchange(shared->module, std::nullopt);
                track = std::exchange(shared->track, std::nullopt);
                parameters = std::exchange(shared->parameters, std::nullopt);
                clicks.swap(shared->clicks);
            }
            Renderer& renderer = *shared->renderer;
            if (size) renderer.resize(size->first, size->second);
            // A preset switch loads the preset, which may be slow.
            if (module && !stop.stop_requested()) renderer.setModule(*module);
            if (parameters) renderer.setParameters(*parameters);
            if (track) {
                renderer.setTrack(*track);
                facts = std::move(track);
                factsSent = Clock::now();
            }
            for (const auto& [x, y] : clicks)
                renderer.click(x, y);
            if (Clock::now() < next) continue; // woken by a request before the frame is due
            AudioBlock block;
            bool live = false;
            bool refreshed = false;
            {
                // Read under the lock, after a look at the request: once
                // stop() has returned, the source (and what it reads from,
                // the player's engine) is not touched again.
                const std::lock_guard guard(shared->mutex);
                if (shared->stopRequested) break;
                live = shared->source && shared->source->read(block);
                // The position moves on while the song plays: the facts are
                // brought up to date with the frames, so an idle plug-in
                // (nothing playing) is never woken for them.
                if (live && facts && next - factsSent >= PluginRunner::kTrackRefresh) {
                    factsSent = next;
                    refreshed = shared->source->refresh(*facts);
                }
            }
            if (live) {
                if (refreshed) renderer.setTrack(*facts);
                renderer.addAudio(block);
                if (renderer.render(shared->back)) {
                    {
                        const std::lock_guard guard(shared->frameMutex);
                        std::swap(shared->front, shared->back);
                    }
                    shared->frames.fetch_add(1);
                    shared->showing = true;
                    shared->notify();
                }
            } else if (shared->showing.exchange(false)) {
                shared->notify();
            }
            // Frames that are late are dropped: the next one is due a period
            // from now, not a queue of them.
            next += period;
            const auto now = Clock::now();
            if (next < now) next = now + period;
        }
    }
    // The renderer's GL objects belong to this thread's context.
    shared->renderer.reset();
    gLiveThreads.fetch_sub(1);
    {
        const std::lock_guard guard(shared->mutex);
        shared->done = true;
        shared->ended.notify_all();
    }
    EndingThreads& ending = endingThreads();
    {
        const std::lock_guard guard(ending.mutex);
        shared->finished = true;
    }
    ending.changed.notify_all();
}

} // namespace

} // namespace velmora::vis::plugins
