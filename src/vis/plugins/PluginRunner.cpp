#include "vis/plugins/PluginRunner.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <pthread.h>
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
    // Guards everything below but the frames.
    mutable std::mutex mutex;
    std::condition_variable wake; // stop or a request
    std::condition_variable ended;
    bool stopRequested = false;
    bool done = false;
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

} // namespace

PluginRunner::PluginRunner(std::shared_ptr<SoundSource> source) : source_(std::move(source)) {}

PluginRunner::~PluginRunner() {
    stop();
}

void PluginRunner::start(std::unique_ptr<Renderer> renderer, int width, int height) {
    stop();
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
    bool ended = false;
    {
        std::unique_lock lock(shared->mutex);
        shared->stopRequested = true;
        shared->callback = nullptr; // the owner may be gone before a late frame
        shared->wake.notify_all();
        ended = shared->ended.wait_for(lock, limit, [&] { return shared->done; });
    }
    if (ended) {
        shared->thread.join();
    } else {
        // Left to end alone: it holds its own share of the state and frees
        // its renderer on its own thread when it comes back.
        shared->thread.detach();
        std::fprintf(stderr,
                     "velmora: the visualisation plug-in did not stop within %lld ms; "
                     "it is left to end on its own\n",
                     static_cast<long long>(limit.count()));
    }
    return ended;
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
    std::string why;
    if (shared->renderer->start(width, height, &why)) {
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
            if (module) renderer.setModule(*module);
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
            const bool live = shared->source && shared->source->read(block);
            if (live) {
                // The position moves on while the song plays: the facts are
                // brought up to date with the frames, so an idle plug-in
                // (nothing playing) is never woken for them.
                if (facts && next - factsSent >= PluginRunner::kTrackRefresh) {
                    factsSent = next;
                    if (shared->source->refresh(*facts)) renderer.setTrack(*facts);
                }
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
    } else {
        shared->setStatus(Status::Failed, why);
    }
    // The renderer's GL objects belong to this thread's context.
    shared->renderer.reset();
    {
        const std::lock_guard guard(shared->mutex);
        shared->done = true;
        shared->ended.notify_all();
    }
    gLiveThreads.fetch_sub(1);
}

} // namespace

} // namespace velmora::vis::plugins
