/*
 * Plays a single file through a GStreamer playbin, with an optional balance filter. setActive()
 * builds or drops the pipeline, renderFile() prerolls a file paused, and play, pause, stop and
 * seeking work only after that. No main loop is needed: pollBus() turns end and error messages
 * into the ended_ and failed_ flags whenever a method calls it. Position and duration are asked on
 * a helper thread with a time limit, so a pipeline that does not answer cannot block the caller
 * indefinitely; the last known values fill in meanwhile.
 */
#include "audio/lastresort/LastResortPlayer.h"

#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace audio {
namespace {

bool startGstreamer() {
    static std::once_flag once;
    static bool started = false;
    // Initialisation is tried once per process and its result kept, so a failure is not retried.
    // The _check form reports failure instead of ending the program.
    std::call_once(once, [] { started = gst_init_check(nullptr, nullptr, nullptr); });
    return started;
}

} // namespace

// Shared by the caller and the thread that asks the pipeline.
struct LastResortPlayer::PendingQuery {
    std::mutex m;
    std::condition_variable cv;
    // Set once the query has returned, with or without a value; answered tells those two cases
    // apart.
    bool done = false;
    bool answered = false;
    std::int64_t value = 0;
};

LastResortPlayer::LastResortPlayer(std::string audioSink)
    : sinkDescription_(std::move(audioSink)) {}

LastResortPlayer::~LastResortPlayer() {
    setActive(false);
}

bool LastResortPlayer::available() {
    return startGstreamer();
}

bool LastResortPlayer::setActive(bool active) {
    if (!active) {
        if (pipeline_) {
            // GStreamer requires an element to be in the NULL state before its last reference is
            // dropped.
            gst_element_set_state(pipeline_, GST_STATE_NULL);
            gst_object_unref(pipeline_);
            pipeline_ = nullptr;
            // Not unreferenced here: the pointer is only borrowed from the pipeline, which held
            // the filter.
            panorama_ = nullptr;
        }
        rendered_ = false;
        return true;
    }
    if (pipeline_) return true;
    if (!startGstreamer()) return false;
    pipeline_ = gst_element_factory_make("playbin", nullptr);
    if (!pipeline_) return false;
    // A factory-made element starts with a floating reference; sinking it makes this object an
    // owner, matched by the unref in the inactive branch.
    gst_object_ref_sink(pipeline_);
    GError* error = nullptr;
    GstElement* sink = gst_parse_launch(sinkDescription_.c_str(), &error);
    // gst_parse_launch can set an error and still return an element, so the two are handled
    // separately. Without a sink, playbin chooses its own.
    if (error) g_error_free(error);
    if (sink) g_object_set(pipeline_, "audio-sink", sink, nullptr);
    // Video, if any, is not shown: this player is for sound.
    if (GstElement* fakeVideo = gst_element_factory_make("fakesink", nullptr))
        g_object_set(pipeline_, "video-sink", fakeVideo, nullptr);
    // The element may not be installed; sound then plays without balance and setBalance() returns
    // false.
    panorama_ = gst_element_factory_make("audiopanorama", nullptr);
    if (panorama_) {
        g_object_set(panorama_, "method", 1, nullptr); // simple balance
        g_object_set(pipeline_, "audio-filter", panorama_, nullptr);
    }
    // Applies a balance that was set while there was no pipeline.
    setBalance(balance_);
    return true;
}

void LastResortPlayer::clear() {
    if (!pipeline_) return;
    // playbin picks up its uri on the way to PAUSED, so the pipeline goes down before the uri is
    // changed.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    g_object_set(pipeline_, "uri", "", nullptr);
    rendered_ = ended_ = failed_ = false;
    lastPositionNs_ = lastDurationNs_ = 0;
    state_ = State::Stopped;
}

bool LastResortPlayer::renderFile(const std::string& path, int timeoutMs) {
    if (!setActive(true)) return false;
    clear();
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &error);
    if (!uri) {
        if (error) g_error_free(error);
        return false;
    }
    g_object_set(pipeline_, "uri", uri, nullptr);
    g_free(uri);
    rendered_ = true;
    // Preroll paused: GStreamer finds out whether it can play the file.
    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        failed_ = true;
        return false;
    }
    GstState current = GST_STATE_NULL;
    // The change to PAUSED usually completes in the background, so this waits for it, up to the
    // limit: 5000 ms becomes 5000000000 ns. A wait that runs out returns ASYNC and counts as
    // failure below; NO_PREROLL is the normal result of live sources.
    const GstStateChangeReturn result =
        gst_element_get_state(pipeline_, &current, nullptr, GstClockTime(timeoutMs) * GST_MSECOND);
    pollBus();
    if (result != GST_STATE_CHANGE_SUCCESS && result != GST_STATE_CHANGE_NO_PREROLL) failed_ = true;
    if (failed_) return false;
    // A file without sound (a picture, say) is no success either.
    gint audioStreams = 0;
    g_object_get(pipeline_, "n-audio", &audioStreams, nullptr);
    if (audioStreams <= 0) {
        failed_ = true;
        return false;
    }
    // The pipeline is in fact paused at the start, but to callers a freshly loaded file is
    // stopped.
    state_ = State::Stopped;
    return true;
}

void LastResortPlayer::pollBus() {
    if (!pipeline_) return;
    GstBus* bus = gst_element_get_bus(pipeline_);
    // Popping does not wait; it returns null once no matching message is left, and discards other
    // kinds on the way.
    while (GstMessage* message =
               gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) ended_ = true;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) failed_ = true;
        gst_message_unref(message);
    }
    gst_object_unref(bus);
}

bool LastResortPlayer::play() {
    if (!pipeline_ || !rendered_ || failed_) return false;
    if (ended_) {
        // After the end of the stream the pipeline has to be rewound with a flush, or there would
        // be nothing left to play.
        gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
        ended_ = false;
    }
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return false;
    state_ = State::Playing;
    return true;
}

bool LastResortPlayer::pause() {
    if (!pipeline_ || !rendered_ || failed_) return false;
    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return false;
    state_ = State::Paused;
    return true;
}

bool LastResortPlayer::stop() {
    if (!pipeline_ || !rendered_) return false;
    // Stopping pauses and rewinds instead of going to NULL, so play() can start again without
    // another renderFile().
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    // Gives the pause up to two seconds to settle before the seek.
    gst_element_get_state(pipeline_, nullptr, nullptr, 2 * GST_SECOND);
    gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0);
    ended_ = false;
    state_ = State::Stopped;
    return true;
}

LastResortPlayer::State LastResortPlayer::state() {
    pollBus();
    // An error overrides whatever state was last requested.
    if (failed_) return State::Stopped;
    return state_;
}

bool LastResortPlayer::setState(State state) {
    switch (state) {
    case State::Playing:
        return play();
    case State::Paused:
        return pause();
    case State::Stopped:
        return stop();
    }
    return false;
}

bool LastResortPlayer::setBalance(int balance) {
    // Kept even when there is no filter yet, for setActive() to apply. The filter takes -1 to 1,
    // so -5000 becomes -0.5.
    balance_ = std::clamp(balance, -10000, 10000);
    if (!panorama_) return false;
    g_object_set(panorama_, "panorama", gfloat(balance_) / 10000.0f, nullptr);
    return true;
}

bool LastResortPlayer::boundedQuery(Query query, std::int64_t& nanoseconds) {
    if (stuck_) {
        // While an earlier query is still blocked no new one starts, so threads do not pile up.
        // The guard ends with this block, before the reset below can destroy the mutex it holds.
        std::lock_guard lock(stuck_->m);
        if (!stuck_->done) return false;
    }
    stuck_.reset();
    auto pending = std::make_shared<PendingQuery>();
    // The thread gets its own pipeline reference and shares ownership of the result, so both stay
    // valid if the caller gives up or drops the pipeline first.
    auto* pipeline = static_cast<GstElement*>(gst_object_ref(pipeline_));
    try {
        std::thread([pending, pipeline, query] {
            gint64 value = 0;
            const bool answered =
                query == Query::Duration
                    ? gst_element_query_duration(pipeline, GST_FORMAT_TIME, &value)
                    : gst_element_query_position(pipeline, GST_FORMAT_TIME, &value);
            gst_object_unref(pipeline);
            {
                std::lock_guard lock(pending->m);
                pending->done = true;
                pending->answered = answered && value >= 0;
                pending->value = value;
            }
            pending->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // The thread that would have released this reference was not started.
        gst_object_unref(pipeline); // no thread to be had: no answer
        return false;
    }
    std::unique_lock lock(pending->m);
    // The predicate covers an answer that arrives before the wait begins as well as spurious
    // wakeups.
    if (!pending->cv.wait_for(lock, std::chrono::milliseconds(kQueryLimitMs),
                              [&] { return pending->done; })) {
        // Remembering the unfinished query also tells the callers that this was a timeout and not
        // an empty answer.
        stuck_ = pending;
        return false;
    }
    nanoseconds = pending->value;
    return pending->answered;
}

int LastResortPlayer::positionSeconds() {
    if (!pipeline_ || !rendered_) return 0;
    pollBus();
    // At the end of the file the position is reported as the full length.
    if (ended_) return int(durationMs() / 1000);
    std::int64_t position = 0;
    // After a timeout stuck_ is set and the previous position is returned again. Whole seconds are
    // cut, not rounded: 3.9 s gives 3.
    if (boundedQuery(Query::Position, position))
        lastPositionNs_ = position;
    else if (!stuck_)
        return 0; // answered, but without a position
    return int(lastPositionNs_ / std::int64_t(GST_SECOND));
}

bool LastResortPlayer::setPositionSeconds(int seconds) {
    if (!pipeline_ || !rendered_ || failed_) return false;
    ended_ = false;
    // Stored ahead of the seek so that a query timing out right afterwards reports the target, not
    // the old place. Widening to 64 bits before multiplying avoids overflow, and negative seconds
    // count as 0.
    lastPositionNs_ = gint64(std::max(seconds, 0)) * GST_SECOND;
    return gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                   GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                   gint64(std::max(seconds, 0)) * GST_SECOND);
}

std::int64_t LastResortPlayer::durationMs() {
    if (!pipeline_ || !rendered_) return 0;
    std::int64_t duration = 0;
    // Follows the same rule as the position: a timeout repeats the last known length, an empty
    // answer gives 0.
    if (boundedQuery(Query::Duration, duration))
        lastDurationNs_ = duration;
    else if (!stuck_)
        return 0; // answered, but without a duration
    return lastDurationNs_ / std::int64_t(GST_MSECOND);
}

} // namespace audio
