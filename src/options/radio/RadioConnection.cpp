#include "options/radio/RadioConnection.h"

#include "audio/net/Icy.h"

#include <chrono>

namespace velmora::options::radio {

RadioConnection::RadioConnection(audio::Engine& engine, QObject* parent)
    : QObject(parent), engine_(engine), relay_(std::make_shared<Relay>()) {
    relay_->owner = this;
}

RadioConnection::~RadioConnection() {
    {
        std::lock_guard<std::mutex> lock(relay_->mutex);
        relay_->owner = nullptr;
    }
    cancel();
    if (const audio::Handle left = takeStream()) engine_.streamFree(left);
}

void RadioConnection::cancel() {
    cancelled_ = true;
    if (openCancel_) openCancel_->store(true);
    join();
}

void RadioConnection::join() {
    if (thread_.joinable()) thread_.join();
}

bool RadioConnection::start(const std::string& address) {
    if (running_.exchange(true)) return false;
    join(); // the previous worker has ended: its thread only needs joining
    cancelled_ = false;
    openCancel_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, address, flag = openCancel_] { run(address, flag); });
    return true;
}

void RadioConnection::send(ReportCode code, int value, const std::string& text) {
    emit report(int(code), value, QString::fromStdString(text));
}

void RadioConnection::run(std::string address,
                          std::shared_ptr<const std::atomic<bool>> openCancel) {
    using Clock = std::chrono::steady_clock;
    send(ReportCode::Connecting);
    // The status line arrives on the download's thread while this one waits
    // in streamCreateURL: it is posted, never waited for.
    std::shared_ptr<Relay> relay = relay_;
    auto download = [relay](const void* data, std::uint32_t length) {
        if (!data || length != 0) return;
        std::lock_guard<std::mutex> lock(relay->mutex);
        if (relay->owner)
            emit relay->owner->report(int(ReportCode::Status), 0,
                                      QString::fromUtf8(static_cast<const char*>(data)));
    };
    // A decoding channel: the player puts its tempo stream over it, as over
    // every row's decoder, so tempo, pitch and rate act on a station too.
    const audio::Handle stream = engine_.streamCreateURL(
        address, 0, audio::ChannelFlags::StreamStatus | audio::ChannelFlags::StreamDecode, download,
        std::move(openCancel));
    if (stream == 0) {
        // A cancelled open is no failure to show.
        if (!cancelled_) send(ReportCode::Failed, int(engine_.errorGetCode()));
    } else {
        // Wait for the buffer: polled, and left on cancel, at the end of the
        // download, on a stall or without a known length.
        std::uint64_t lastDownloaded = 0;
        Clock::time_point lastGrowth = Clock::now();
        int lastPercent = -1;
        while (!cancelled_) {
            const auto percent =
                bufferPercent(engine_.streamGetFilePosition(stream, audio::FilePosition::End),
                              engine_.streamGetFilePosition(stream, audio::FilePosition::Download),
                              engine_.streamGetFilePosition(stream, audio::FilePosition::Current));
            if (!percent) break;
            if (*percent != lastPercent) send(ReportCode::Buffering, *percent);
            lastPercent = *percent;
            if (*percent > kStartPercent) break;
            if (engine_.streamGetFilePosition(stream, audio::FilePosition::Connected) == 0) break;
            const std::uint64_t downloaded =
                engine_.streamGetFilePosition(stream, audio::FilePosition::Download);
            if (downloaded != lastDownloaded) {
                lastDownloaded = downloaded;
                lastGrowth = Clock::now();
            } else if (Clock::now() - lastGrowth > std::chrono::milliseconds(kStallMs)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        if (cancelled_) {
            engine_.streamFree(stream);
        } else {
            auto tags = engine_.channelGetTags(stream, audio::TagType::Icy);
            if (!tags) tags = engine_.channelGetTags(stream, audio::TagType::Http);
            if (tags)
                for (const Report& r : headerReports(splitTagList(*tags)))
                    send(r.code, r.value, r.text);
            if (auto meta = engine_.channelGetTags(stream, audio::TagType::Meta))
                if (auto title = audio::net::streamTitleOf(*meta))
                    send(ReportCode::Title, 0, *title);
            if (const audio::Handle old = stream_.exchange(stream)) engine_.streamFree(old);
            emit streamReady();
        }
    }
    running_ = false;
    emit finished();
}

} // namespace velmora::options::radio
