// FFmpeg probes and reads a download through AvioReader.

#include "LoopbackServer.h"
#include "audio/net/AvioReader.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace audio::net;

namespace {

// One second of a tone as MP3, made by ffmpeg at test time.
std::string makeMp3() {
    // The sound goes back as a string, so no caller needs this folder once the function has
    // returned.
    velmora::test::TempDir dir("velmora-avio");
    const std::string file = dir.file("tone.mp3");
    // Any exit code but 0 gives an empty string, which the size check in the test turns into a
    // failure.
    if (velmora::test::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=44100:duration=1", "-c:a", "libmp3lame",
                            "-b:a", "128k", file}) != 0)
        return {};
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(AvioReader, FfmpegProbesAndReadsTheDownload) {
    const std::string mp3 = makeMp3();
    // One second at 128 kbit/s is about 16000 bytes, so 10000 tells a real file from an empty or
    // cut one.
    ASSERT_GT(mp3.size(), 10000u);
    // The handler reads mp3 by reference on a connection thread. mp3 is declared first and so
    // outlives the server, whose destructor joins those threads.
    nettest::LoopbackServer server([&](const std::string&, int fd, nettest::LoopbackServer&) {
        nettest::LoopbackServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n"
                                          "Content-Length: " +
                                              std::to_string(mp3.size()) + "\r\n\r\n" + mp3);
    });
    int error = -1;
    auto stream = NetStream::open(server.url("/tone.mp3"), NetOptions{}, nullptr, &error);
    ASSERT_TRUE(stream) << error;
    AvioReader reader(*stream, 2000);
    ASSERT_TRUE(reader.context());

    // The context must be in pb before avformat_open_input, which otherwise would open an address
    // itself.
    AVFormatContext* fmt = avformat_alloc_context();
    fmt->pb = reader.context();
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    // With neither a name nor a format given, FFmpeg can tell the format only from the bytes it
    // reads.
    ASSERT_EQ(avformat_open_input(&fmt, nullptr, nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
    EXPECT_STREQ(fmt->iformat->name, "mp3");
    ASSERT_EQ(fmt->nb_streams, 1u);
    EXPECT_EQ(fmt->streams[0]->codecpar->codec_id, AV_CODEC_ID_MP3);
    EXPECT_EQ(fmt->streams[0]->codecpar->sample_rate, 44100);
    int packets = 0;
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
        ++packets;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    EXPECT_GE(packets, 35); // about 38 frames of 1152 samples in a second
    // Closed while reader still exists, because fmt->pb points at the reader's context.
    avformat_close_input(&fmt);
}
