// The last-resort player through GStreamer with a fake sink.

#include "Fixtures.h"

#include "audio/lastresort/LastResortPlayer.h"
#include "support/Wait.h"

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace audio;
using namespace audio::test;
using namespace std::chrono_literals;
using velmora::test::waitFor;

namespace {

// A sink whose position and duration queries hang while `queriesHang` is
// set, as an element stuck in a failed decode does.
std::atomic<bool> queriesHang{false};

// GObject casts between a type and its parent by pointer, so the parent must stay the first
// member, here and in the class struct.
struct StuckSink {
    GstBaseSink parent;
};
struct StuckSinkClass {
    GstBaseSinkClass parent_class;
};

// Generates stuck_sink_get_type and stuck_sink_parent_class, and expects stuck_sink_class_init and
// stuck_sink_init under exactly these names.
G_DEFINE_TYPE(StuckSink, stuck_sink, GST_TYPE_BASE_SINK)

gboolean stuckSinkQuery(GstElement* element, GstQuery* query) {
    // Only these two queries are held, on the thread that asks. Others go straight to the base
    // sink, so the pipeline still starts and plays.
    if (GST_QUERY_TYPE(query) == GST_QUERY_POSITION || GST_QUERY_TYPE(query) == GST_QUERY_DURATION)
        while (queriesHang.load())
            std::this_thread::sleep_for(5ms);
    // A held query is answered normally once the flag drops.
    return GST_ELEMENT_CLASS(stuck_sink_parent_class)->query(element, query);
}

void stuck_sink_class_init(StuckSinkClass* klass) {
    // The base class creates its pad from the template named "sink", so the name is fixed.
    static GstStaticPadTemplate sinkTemplate =
        GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &sinkTemplate);
    gst_element_class_set_static_metadata(element, "Stuck sink", "Sink/Audio",
                                          "Queries hang on demand", "Velmora tests");
    element->query = stuckSinkQuery;
}

// Empty, but G_DEFINE_TYPE needs it.
void stuck_sink_init(StuckSink*) {}

} // namespace

TEST(LastResortPlayer, PlaysPausesSeeksAndEnds) {
    if (!LastResortPlayer::available()) GTEST_SKIP() << "no GStreamer";
    TempDir dir;
    const std::string wav = dir.file("a.wav");
    writeWav(wav, 44100, 2, 44100 * 3, sine(440, 0.5, 44100));
    // sync=true makes the sink keep to the clock. Without it the three seconds would rush through,
    // and the playing and paused states could not be observed reliably.
    LastResortPlayer player("fakesink sync=true");
    EXPECT_FALSE(player.active());
    EXPECT_FALSE(player.play()); // nothing rendered
    ASSERT_TRUE(player.renderFile(wav));
    EXPECT_TRUE(player.active());
    EXPECT_EQ(player.state(), LastResortPlayer::State::Stopped);
    EXPECT_NEAR(double(player.durationMs()), 3000.0, 50.0);
    EXPECT_TRUE(player.setBalance(-10000));
    EXPECT_EQ(player.balance(), -10000);
    ASSERT_TRUE(player.play());
    EXPECT_EQ(player.state(), LastResortPlayer::State::Playing);
    ASSERT_TRUE(player.pause());
    EXPECT_EQ(player.state(), LastResortPlayer::State::Paused);
    ASSERT_TRUE(player.setPositionSeconds(2));
    // Polled, since the new position need not show at once after the seek. Resuming from second 2
    // also leaves only about one second to wait for the end.
    EXPECT_TRUE(waitFor([&] { return player.positionSeconds() == 2; })) << player.positionSeconds();
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(waitFor([&] { return player.ended(); }));
    // Both sides are whole seconds, so the duration is rounded down too: 2990 ms asks for at least
    // 2, 3000 ms for 3.
    EXPECT_GE(player.positionSeconds(), int(player.durationMs() / 1000));
    ASSERT_TRUE(player.stop());
    EXPECT_EQ(player.state(), LastResortPlayer::State::Stopped);
    player.clear();
    EXPECT_EQ(player.durationMs(), 0);
}

TEST(LastResortPlayer, RefusesWhatItCannotPlay) {
    if (!LastResortPlayer::available()) GTEST_SKIP() << "no GStreamer";
    TempDir dir;
    writeBytes(dir.file("junk.ofr"), std::string(4096, '\x13'));
    LastResortPlayer player("fakesink");
    EXPECT_FALSE(player.renderFile(dir.file("junk.ofr"), 3000));
    EXPECT_FALSE(player.renderFile(dir.file("missing.wav"), 3000));
    // A refused file must leave nothing behind that could be played.
    EXPECT_FALSE(player.play());
    EXPECT_EQ(player.state(), LastResortPlayer::State::Stopped);
}

TEST(LastResortPlayer, QueriesOfAStuckPipelineReturnInTime) {
    if (!LastResortPlayer::available()) GTEST_SKIP() << "no GStreamer";
    // Must come before the player is given a description naming this element. GST_RANK_NONE keeps
    // automatic element selection from picking it for other pipelines.
    ASSERT_TRUE(
        gst_element_register(nullptr, "velmorastucksink", GST_RANK_NONE, stuck_sink_get_type()));
    TempDir dir;
    const std::string wav = dir.file("a.wav");
    writeWav(wav, 44100, 2, 44100 * 3, sine(440, 0.5, 44100));
    LastResortPlayer player("velmorastucksink sync=true");
    ASSERT_TRUE(player.renderFile(wav));
    ASSERT_TRUE(player.play());
    // Asked while queries still work, so that there is a last answer to fall back on during the
    // hang.
    EXPECT_NEAR(double(player.durationMs()), 3000.0, 50.0);

    // Hung queries give the last answers, each within the limit, and hold
    // back no further calls.
    queriesHang = true;
    // The flag is lowered from a second thread because this one is busy in the calls under test.
    // Until the join below use EXPECT, not ASSERT: returning early would destroy a joinable thread
    // and end the whole program.
    std::thread release([] {
        std::this_thread::sleep_for(2s); // how long the pipeline hangs: part of what is tested
        queriesHang = false;
    });
    const auto start = std::chrono::steady_clock::now();
    // Four rounds make eight queries. If each waited out the limit, the total would be eight
    // limits; the bound of three shows that later calls don't wait again behind a stuck one.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(double(player.durationMs()), 3000.0, 50.0);
        EXPECT_LE(player.positionSeconds(), 1);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(3 * LastResortPlayer::kQueryLimitMs));
    EXPECT_EQ(player.state(), LastResortPlayer::State::Playing);
    // After the join the flag is surely down, so the checks below meet a pipeline that answers.
    release.join();

    // Once the pipeline answers again, so do the queries.
    EXPECT_TRUE(
        waitFor([&] { return player.positionSeconds() >= 1; }, velmora::test::kWaitLimit, 20ms));
    EXPECT_NEAR(double(player.durationMs()), 3000.0, 50.0);
}
