// The engine plays a live Icecast station (the server started by the
// fixture, fed a 440 Hz sine by ffmpeg): status line, station headers, the
// title set through the server's admin page, and the sound itself.

#include "../audio_net/IcecastFixture.h"
#include "audio/Engine.h"
#include "audio/net/Icy.h"

#include <cmath>
#include <mutex>

using icetest::Icecast;

TEST_F(Icecast, EngineStreamGivesTheStationsHeadersTitleAndSine) {
    audio::net::NetOptions o;
    o.connectTimeoutMs = 2000;
    ASSERT_TRUE(openWhenLive(o)) << "the mount never came up";
    ASSERT_TRUE(setTitle("Engine Title"));

    audio::Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    std::mutex mutex;
    std::vector<std::string> texts;
    const audio::Handle h = engine.streamCreateURL(
        mount(), 0,
        audio::ChannelFlags::StreamDecode | audio::ChannelFlags::SampleFloat |
            audio::ChannelFlags::StreamStatus,
        [&](const void* data, std::uint32_t length) {
            std::lock_guard lock(mutex);
            if (data && length == 0) texts.emplace_back(static_cast<const char*>(data));
        });
    ASSERT_NE(h, 0u) << engine.errorGetCode();
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0].substr(0, 12), "HTTP/1.0 200");
    }
    const auto http = engine.channelGetTags(h, audio::TagType::Http);
    ASSERT_TRUE(http);
    EXPECT_TRUE(http->find("icy-name:Velmora Test FM") != std::string::npos ||
                http->find("icy-name: Velmora Test FM") != std::string::npos);

    // Two seconds of sound (the feed runs faster than real time) and the title.
    std::vector<float> sound, block(4096);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while ((sound.size() < 44100 * 4 || !engine.channelGetTags(h, audio::TagType::Meta)) &&
           std::chrono::steady_clock::now() < until) {
        const std::uint32_t n =
            engine.channelGetData(h, block.data(), std::uint32_t(block.size() * 4));
        ASSERT_NE(n, audio::kBadData) << engine.errorGetCode();
        if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sound.insert(sound.end(), block.begin(), block.begin() + n / 4);
    }
    ASSERT_GE(sound.size(), 44100u * 4);
    const auto meta = engine.channelGetTags(h, audio::TagType::Meta);
    ASSERT_TRUE(meta);
    EXPECT_EQ(audio::net::streamTitleOf(*meta), "Engine Title");
    // 440 Hz: 440 rises through zero a second in the left channel of the last
    // second (with hysteresis, so the codec's noise near zero is not counted).
    int rises = 0;
    bool low = false;
    for (std::size_t i = sound.size() - 44100 * 2; i < sound.size(); i += 2) {
        if (sound[i] < -0.02f) low = true;
        if (low && sound[i] > 0.02f) {
            ++rises;
            low = false;
        }
    }
    EXPECT_NEAR(rises, 440, 3);
    EXPECT_EQ(engine.streamGetFilePosition(h, audio::FilePosition::Connected), 1u);
    EXPECT_GT(engine.streamGetFilePosition(h, audio::FilePosition::Download), 0u);
    EXPECT_TRUE(engine.streamFree(h));
}
