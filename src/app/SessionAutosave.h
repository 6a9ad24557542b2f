#pragma once
// Keeps the files the program writes at exit (config.ini, Playlist.vpl) up to
// date while it runs, so that a crash or a kill loses at most the last
// seconds of changes.
//
// About once a second (kCheckInterval) a cheap check runs on the UI thread
// for each watched file: the settings are gathered from the windows and
// compared with the ones last handed out for writing; the playlist's content
// revision is compared with the last one written. Only what changed is
// written. The writing itself (reading the old config.ini to keep its foreign
// lines, the temporary file, fsync, the rename: AtomicFileWriter) runs on a
// worker thread of its own, so neither the window nor the audio waits for the
// disk. The worker touches no Qt object: it leaves each result under the
// lock, and the next check on the UI thread takes it. A file has at most one
// write under way; a change made meanwhile is picked up by the next check
// after it, so a burst of changes gives one write a second, each with the
// newest state.
//
// A background write that fails is reported once, in words, through the
// reporter; later failures of the same file are not, until one of its writes
// has succeeded again. A failed write is not retried by itself: the next
// change of the file tries again (and the exit save writes it anyway).
//
// The exit save calls finish() first: writes not yet started are dropped, the
// one under way is waited for, and no check runs until resume(). The exit
// save then writes synchronously, after any background write of the same file.
//
// Knows nothing of windows: what to gather comes in as callables, so that the
// settings may later come from elsewhere.

#include "common/ConfigTable.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::app {

class SessionAutosave : public QObject {
    Q_OBJECT
public:
    // How often the windows are looked at for changes. With the write that
    // follows a change, a change is on disk well within two seconds.
    static constexpr std::chrono::milliseconds kCheckInterval{1000};

    // The work of one write, run on the worker thread: false with *error
    // (naming the file and the reason) when it failed.
    using Write = std::function<bool(std::string* error)>;
    // Run on the UI thread at each check: the write that brings the file up
    // to date, or an empty function when it is up to date already.
    using Check = std::function<Write()>;
    // Shows a failure to the user (UI thread).
    using Reporter = std::function<void(const std::string& message)>;

    explicit SessionAutosave(Reporter report, QObject* parent = nullptr);
    ~SessionAutosave() override; // finish(), then the worker ends

    // config.ini: collect() gathers every window's values (cheap, UI thread).
    // The values at this call are taken as the ones on disk; a write follows
    // the first check at which they differ.
    void watchConfig(std::filesystem::path path, std::function<ConfigValues()> collect);
    // Playlist.vpl: revision() is the playlist's content revision, bytes() the
    // file's whole content (called only when the revision moved). storedRevision
    // is the revision of what the file holds now.
    void watchPlaylist(std::filesystem::path path, std::function<std::uint64_t()> revision,
                       std::function<std::string()> bytes, std::uint64_t storedRevision);
    // Any other file: check() decides. forget(), when given, is told that the
    // write the last check handed out was dropped (finish()), so the next
    // check hands one out again.
    void watch(std::string name, Check check, std::function<void()> forget = {});

    // Starts the periodic checks.
    void start();
    // One check of every file now (the timer calls this).
    void checkNow();
    // Stops the checks, drops the writes not yet started and waits for the
    // one under way. Safe to call more than once.
    void finish();
    // The checks run again (an exit that was called off).
    void resume();
    bool running() const { return timer_.isActive(); }

signals:
    // A background write of the named file ended (told at the check after it).
    void written(const QString& name, bool ok);

private:
    struct File {
        std::string name;
        Check check;
        std::function<void()> forget;
        bool busy = false; // a write is queued or under way
        bool failureReported = false;
    };
    struct Job {
        std::size_t file;
        Write write;
    };
    struct Result {
        std::size_t file;
        bool ok;
        std::string error;
    };
    void workerLoop();
    void enqueue(std::size_t file, Write write);
    // The results of the writes that ended since the last check: reported,
    // and their files free for the next write (UI thread).
    void takeResults();

    Reporter report_;
    QTimer timer_;
    std::vector<File> files_;

    std::mutex mutex_;
    std::condition_variable wake_; // a job was queued, or stopping
    std::condition_variable idle_; // the job under way ended
    std::deque<Job> queue_;
    std::vector<Result> results_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread worker_; // started with the first write
    bool workerFailed_ = false;
};

} // namespace velmora::app
