#include "app/SessionAutosave.h"

#include "common/AtomicFile.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <system_error>

namespace velmora::app {

SessionAutosave::SessionAutosave(Reporter report, QObject* parent)
    : QObject(parent), report_(std::move(report)) {
    timer_.setInterval(kCheckInterval);
    // A few per cent of slack lets the system fold the wake-up into others.
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &SessionAutosave::checkNow);
}

SessionAutosave::~SessionAutosave() {
    finish();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void SessionAutosave::watchConfig(std::filesystem::path path,
                                  std::function<ConfigValues()> collect) {
    auto last = std::make_shared<std::optional<ConfigValues>>(collect());
    Check check = [path = std::move(path), collect = std::move(collect), last]() -> Write {
        ConfigValues now = collect();
        if (*last && **last == now) return {};
        *last = now;
        return [path, values = std::move(now)](std::string* error) {
            return writeConfigFile(path, values, error);
        };
    };
    watch("config.ini", std::move(check), [last] { last->reset(); });
}

void SessionAutosave::watchPlaylist(std::filesystem::path path,
                                    std::function<std::uint64_t()> revision,
                                    std::function<std::string()> bytes,
                                    std::uint64_t storedRevision) {
    auto last = std::make_shared<std::optional<std::uint64_t>>(storedRevision);
    std::string name = path.filename().string();
    Check check = [path = std::move(path), revision = std::move(revision), bytes = std::move(bytes),
                   last]() -> Write {
        const std::uint64_t now = revision();
        if (*last && **last == now) return {};
        *last = now;
        auto content = std::make_shared<const std::string>(bytes());
        return [path, content](std::string* error) {
            return writeFileAtomically(path, *content, error);
        };
    };
    watch(std::move(name), std::move(check), [last] { last->reset(); });
}

void SessionAutosave::watch(std::string name, Check check, std::function<void()> forget) {
    files_.push_back(File{std::move(name), std::move(check), std::move(forget)});
}

void SessionAutosave::start() {
    timer_.start();
}

void SessionAutosave::checkNow() {
    takeResults();
    for (std::size_t i = 0; i < files_.size(); ++i) {
        File& file = files_[i];
        // One write per file at a time: what changes meanwhile is seen by
        // the next check after it.
        if (file.busy) continue;
        if (Write write = file.check()) enqueue(i, std::move(write));
    }
}

void SessionAutosave::enqueue(std::size_t file, Write write) {
    std::unique_lock lock(mutex_);
    if (!worker_.joinable() && !workerFailed_) {
        try {
            worker_ = std::thread([this] { workerLoop(); });
        } catch (const std::system_error& e) {
            // Without a thread the files are still written at exit.
            workerFailed_ = true;
            std::fprintf(stderr, "velmora: no background saving: %s\n", e.what());
        }
    }
    if (workerFailed_) return;
    files_[file].busy = true;
    queue_.push_back(Job{file, std::move(write)});
    lock.unlock();
    wake_.notify_one();
}

void SessionAutosave::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return; // stopping, nothing left
        Job job = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        Result result{job.file, false, {}};
        try {
            result.ok = job.write(&result.error);
        } catch (const std::exception& e) {
            // Nothing may end the program from here (a full memory, a key
            // without a value): it is a failed write like any other.
            result.error = e.what();
        }
        job.write = nullptr; // a playlist's bytes are freed here, off the UI thread
        lock.lock();
        // The UI thread takes it at its next check.
        results_.push_back(std::move(result));
        writing_ = false;
        idle_.notify_all();
    }
}

void SessionAutosave::takeResults() {
    std::vector<Result> results;
    {
        std::lock_guard lock(mutex_);
        results.swap(results_);
    }
    for (const Result& result : results) {
        File& file = files_[result.file];
        file.busy = false;
        emit written(QString::fromStdString(file.name), result.ok);
        if (result.ok) {
            file.failureReported = false;
            continue;
        }
        std::fprintf(stderr, "velmora: saving %s in the background failed: %s\n", file.name.c_str(),
                     result.error.c_str());
        if (file.failureReported) continue;
        file.failureReported = true;
        // Said from an event of its own: a message box's loop inside this
        // check would hold the timer, and no check would run while it is open.
        if (report_)
            QTimer::singleShot(0, this, [this, message = result.error] {
                report_(message + "\nThe changes are saved again with the next change and when "
                                  "the program ends.");
            });
    }
}

void SessionAutosave::finish() {
    timer_.stop();
    std::unique_lock lock(mutex_);
    for (const Job& job : queue_)
        if (files_[job.file].forget) files_[job.file].forget();
    queue_.clear();
    idle_.wait(lock, [this] { return !writing_; });
    // Settled by the exit save that follows: not reported.
    results_.clear();
    for (File& file : files_)
        file.busy = false;
}

void SessionAutosave::resume() {
    timer_.start();
}

} // namespace velmora::app
