// A real Icecast server on loopback, fed by ffmpeg (through curl, which
// sends the bit rate), started and stopped by the test with a generated
// configuration and generated passwords.

#include "IcecastFixture.h"
#include "audio/net/AvioReader.h"
#include "audio/net/Icy.h"
#include "audio/net/NetStream.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace audio::net;
using icetest::Icecast;

TEST_F(Icecast, StationHeadersTitleAndSound) {
    NetOptions o;
    o.connectTimeoutMs = 2000;
    std::vector<std::string> texts;
    std::mutex m;
    auto first = openWhenLive(o);
    ASSERT_TRUE(first) << "the mount never came up";
    first.reset();
    ASSERT_TRUE(setTitle("Velmora Test Title"));

    auto s = openWhenLive(o, [&](const char* d, std::size_t n) {
        std::lock_guard<std::mutex> lock(m);
        if (d && n == 0) texts.emplace_back(d);
    });
    ASSERT_TRUE(s);
    {
        std::lock_guard<std::mutex> lock(m);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0].substr(0, 12), "HTTP/1.0 200");
    }
    auto headers = s->httpHeaders();
    auto has = [&](const std::string& h) {
        return std::find(headers.begin(), headers.end(), h) != headers.end();
    };
    EXPECT_TRUE(has("icy-name:Velmora Test FM") || has("icy-name: Velmora Test FM"));
    EXPECT_TRUE(has("icy-br:128") || has("icy-br: 128"));
    EXPECT_TRUE(std::any_of(headers.begin(), headers.end(),
                            [](const std::string& h) { return h.rfind("icy-metaint:", 0) == 0; }));

    // Read until the first metadata block has come by.
    char buf[8192];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t sound = 0;
    while (!s->meta() && std::chrono::steady_clock::now() < deadline)
        sound += s->read(buf, sizeof buf, 500);
    ASSERT_TRUE(s->meta());
    EXPECT_EQ(streamTitleOf(*s->meta()), "Velmora Test Title");
    EXPECT_GT(sound, 0u);
    EXPECT_EQ(s->filePosition(audio::FilePosition::End),
              o.bufferBytes); // a live stream has no length
    s.reset();

    // FFmpeg takes the live sound through our I/O context.
    NetOptions plain = o;
    auto live = openWhenLive(plain);
    ASSERT_TRUE(live);
    AvioReader reader(*live, 3000);
    AVFormatContext* fmt = avformat_alloc_context();
    fmt->pb = reader.context();
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    const char* hint = ffmpegFormatFor(live->contentType());
    ASSERT_STREQ(hint, "mp3");
    ASSERT_EQ(avformat_open_input(&fmt, nullptr, av_find_input_format(hint), nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    int packets = 0;
    while (packets < 10 && av_read_frame(fmt, pkt) >= 0) {
        EXPECT_GT(pkt->size, 0);
        ++packets;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    EXPECT_EQ(packets, 10);
    avformat_close_input(&fmt);
}
