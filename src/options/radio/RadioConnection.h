#pragma once
// The radio tab's worker: opens a station's address as a network stream of
// the engine on a thread of its own, waits for the buffer, reads the station
// headers and the stream title, and hands the stream (a decoding channel)
// to the UI thread.
//
// Threads: start(), takeStream() and the destructor run on the UI thread.
// Every report leaves the worker (and the download callback, which runs on
// the stream's own thread) as a queued signal with copied values: nothing
// on those threads ever waits for the UI thread, so the UI thread may wait
// for the worker (at close) without a deadlock. The UI thread never waits
// for the network: cancel() first sets the open's cancel flag, which ends
// the engine's open wherever it waits (the answer, a station playlist,
// finding the format) within about 50 ms, and the buffering wait ends on
// it within one poll; only then is the worker joined. A close or a
// termination during a connect to the slowest server ends at once.

#include "audio/Engine.h"
#include "options/radio/RadioRules.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace velmora::options::radio {

class RadioConnection : public QObject {
    Q_OBJECT
public:
    // How often the buffer fill is read, and how long a download that gives
    // nothing more is waited for before what is there plays.
    static constexpr int kPollMs = 50;
    static constexpr int kStallMs = 5000;
    // The fill above which playback starts.
    static constexpr int kStartPercent = 75;

    explicit RadioConnection(audio::Engine& engine, QObject* parent = nullptr);
    // Cancels a running worker and waits for it (briefly, see above); a
    // stream it opened and nobody took is freed.
    ~RadioConnection() override;

    bool running() const { return running_.load(); }
    // Starts a worker for address; false (nothing started) while one runs.
    bool start(const std::string& address);
    // The stream the last worker opened, once (0 when none is waiting): a
    // decoding channel, to be played through a tempo stream
    // (player::Player::playStream). The caller owns it from then on.
    audio::Handle takeStream() { return stream_.exchange(0); }
    // Cancels the worker and waits for it to end (it ends within about
    // 50 ms, however the server behaves).
    void cancel();

signals:
    // code: a ReportCode; value: error code or percent; text: a copy.
    void report(int code, int value, const QString& text);
    // A stream is ready: takeStream() hands it over.
    void streamReady();
    // The worker has ended (after its last report).
    void finished();

private:
    // The download callback's way back: it may outlive this object (the
    // stream keeps running in the player), so it reaches the object only
    // through this relay, which the destructor disconnects.
    struct Relay {
        std::mutex mutex;
        RadioConnection* owner = nullptr;
    };

    void run(std::string address, std::shared_ptr<const std::atomic<bool>> openCancel);
    void send(ReportCode code, int value = 0, const std::string& text = {});
    void join();

    audio::Engine& engine_;
    std::shared_ptr<Relay> relay_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancelled_{false};
    // The running open's cancel flag (one per start(), set by cancel()).
    std::shared_ptr<std::atomic<bool>> openCancel_;
    std::atomic<audio::Handle> stream_{0};
    std::thread thread_;
};

} // namespace velmora::options::radio
