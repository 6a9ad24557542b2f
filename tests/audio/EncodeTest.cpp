// Encoders on channels: Debian's lame and oggenc run from the player's
// command lines, our WAV writer, the wave-format choice, and a recording fed
// to an encoder on the capture thread. Results are decoded by ffmpeg and
// compared with the source.

#include "RecordFixture.h"
#include "audio/encode/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>

namespace {

using audio::Engine;
using audio::Handle;
namespace enc = audio::encode;

// A decoding channel of `ref` (written as a float WAV file).
Handle openDecoding(Engine& engine, const enctest::TempDir& dir, const std::vector<float>& ref,
                    audio::ChannelFlags flags) {
    // The file name is fixed, so a second call with the same `dir` writes over the file an earlier
    // channel was opened on. 0 comes back both when the write fails and when the open fails; the
    // callers assert on it.
    const std::string path = (dir.path() / "source.wav").string();
    enc::WaveFormat f;
    f.tag = enc::WAVE_FORMAT_IEEE_FLOAT;
    f.bits = 32;
    if (!enc::writeWavFile(path, f, enc::SampleType::Float32, ref.data(), ref.size() * 4)) return 0;
    return engine.streamCreateFile(path, 0, 0, audio::ChannelFlags::StreamDecode | flags);
}

// Walks PATH folder by folder and asks whether `program` can be executed there. An unset PATH
// counts as empty and gives false.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        // After the last folder there is no colon. Without this break, npos + 1 would wrap to 0,
        // erase would remove nothing and the loop would never end.
        if (colon == std::string::npos) break;
        rest.erase(0, colon + 1);
    }
    return false;
}

// Reading is what drives a decoding channel, so pulling its data to the end also pushes the whole
// sound through any encoder attached to it. The block itself is thrown away. A read error ends the
// loop just as the end of the sound does.
void readToEnd(Engine& engine, Handle channel) {
    std::vector<char> block(16384);
    while (engine.channelGetData(channel, block.data(), std::uint32_t(block.size())) !=
           audio::kBadData) {
    }
}

TEST(Encode, DecodingChannelThroughEncodersDecodesBackToTheSource) {
    const bool tools = onPath("lame") && onPath("oggenc");
    struct Case {
        const char* name;
        std::string line; // NAME is replaced by the output file
        enc::EncodeFlags flags;
        audio::ChannelFlags channelFlags;
        double minSnr;
        std::size_t maxLag; // frames of codec delay to search
        bool needsTools;
    };
    // The limits follow the codec: lame and oggenc are lossy and get low ones, while 24-bit PCM
    // has to beat 16-bit. Only lame is given a lag to search, 2400 frames.
    const Case cases[] = {
        {"lame", "lame.exe --alt-preset standard - NAME", {}, {}, 40.0, 2400, true},
        {"oggenc", "oggenc.exe -o NAME -", {}, audio::ChannelFlags::SampleFloat, 30.0, 0, true},
        {"pcm16", "NAME", enc::EncodeFlags::Pcm, {}, 80.0, 0, false},
        {"pcm24 from float", "NAME", enc::EncodeFlags::Pcm | enc::EncodeFlags::Fp24Bit,
         audio::ChannelFlags::SampleFloat, 100.0, 0, false},
    };
    const std::vector<float> ref = enctest::music(1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsTools && !tools) continue;
        enctest::TempDir dir;
        Engine engine;
        ASSERT_TRUE(engine.init(0, 44100));
        const Handle channel = openDecoding(engine, dir, ref, c.channelFlags);
        ASSERT_NE(channel, 0u) << engine.errorGetCode();
        // Gives "out.lame" or "out.oggenc" for the programs and "out.wav" for the PCM cases.
        const std::string out =
            (dir.path() / (std::string("out.") + (c.needsTools ? c.name : "wav"))).string();
        // The table is const, so a copy is filled in. Each line must contain NAME: otherwise find
        // gives npos and replace throws. In the PCM cases the line is nothing but the output path.
        std::string line = c.line;
        line.replace(line.find("NAME"), 4, out);
        const Handle encoder = engine.encodeStart(channel, line, c.flags);
        ASSERT_NE(encoder, 0u) << engine.errorGetCode();
        EXPECT_EQ(engine.encodeIsActive(encoder), audio::ActiveState::Playing);
        // The query takes the channel's handle as well as the encoder's own.
        EXPECT_EQ(engine.encodeIsActive(channel), audio::ActiveState::Playing);
        readToEnd(engine, channel);
        // Stopping comes before the file is looked at, because the WAV sizes are only final then.
        // It also frees the handle, so the second stop below has to fail.
        EXPECT_TRUE(engine.encodeStop(encoder));
        EXPECT_EQ(engine.encodeIsActive(encoder), audio::ActiveState::Stopped);
        EXPECT_FALSE(engine.encodeStop(encoder));
        if (any(c.flags & enc::EncodeFlags::Fp24Bit)) {
            const std::string bytes = enctest::readFile(out);
            // Guards the reads below, which reach up to byte 43. A stereo frame of 24-bit samples
            // is 2 * 3 = 6 bytes, and ref.size() / 2 is the number of frames.
            ASSERT_GT(bytes.size(), 44u);
            EXPECT_EQ(std::uint8_t(bytes[34]), 24u);                 // bits per sample
            EXPECT_EQ(enctest::le32(bytes, 40), ref.size() / 2 * 6); // data size fixed on stop
        }
        const std::vector<float> got = enctest::decode(out);
        ASSERT_GE(got.size(), ref.size() * 9 / 10);
        // Leaves room for the lag search: at the greatest lag the last frame compared is frames -
        // 1 + maxLag, two below the shorter length. With 44100 frames and a lag of 2400, 41699 are
        // compared.
        const std::size_t frames = std::min(ref.size(), got.size()) / 2 - c.maxLag - 1;
        const double snr = enctest::snrDb(ref, got, frames, c.maxLag);
        EXPECT_GE(snr, c.minSnr);
        std::printf("%s: %.1f dB\n", c.name, snr);
    }
}

TEST(Encode, AutoFreeEndsWithTheChannelAndFailuresAreErrors) {
    enctest::TempDir dir;
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    const std::vector<float> ref = enctest::music(0.2);
    const Handle channel = openDecoding(engine, dir, ref, {});
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(engine.encodeStart(channel, "velmora-no-such-encoder -", {}), 0u);
    EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::FileOpen);
    // A command line that cannot be split into arguments reports the same code as a program that
    // cannot be found.
    EXPECT_EQ(engine.encodeStart(channel, "lame 'unterminated", {}), 0u);
    EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::FileOpen);
    EXPECT_EQ(engine.encodeStart(0, "lame -", {}), 0u);
    EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::BadHandle);
    EXPECT_EQ(engine.encodeIsActive(0), audio::ActiveState::Stopped);
    EXPECT_FALSE(engine.encodeStop(0));

    const std::string out = (dir.path() / "auto.wav").string();
    const Handle encoder =
        engine.encodeStart(channel, out, enc::EncodeFlags::Pcm | enc::EncodeFlags::AutoFree);
    ASSERT_NE(encoder, 0u);
    std::vector<char> block(4000);
    ASSERT_EQ(engine.channelGetData(channel, block.data(), 4000), 4000u);
    ASSERT_TRUE(engine.streamFree(channel));
    // Freed with the channel, its file finished.
    EXPECT_EQ(engine.encodeIsActive(encoder), audio::ActiveState::Stopped);
    // BadHandle shows that the encoder is really gone, not merely stopped with its handle still
    // valid.
    EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::BadHandle);
    const std::string bytes = enctest::readFile(out);
    // A 44-byte header plus exactly the bytes read: the encoder gets what was pulled from the
    // channel, not the rest of the source.
    ASSERT_EQ(bytes.size(), 44u + 4000u);
    EXPECT_EQ(enctest::le32(bytes, 40), 4000u);
}

// encodeFinish tells an output finished completely from one that is not:
// a program that took everything and exited with 0, one that read
// everything and failed, one that quit early (two seconds of sound are more
// than a pipe holds), and a handle that is no encoder.
TEST(Encode, FinishSaysWhetherTheOutputIsWholeAndWhyNot) {
    enctest::TempDir dir;
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    const std::vector<float> ref = enctest::music(2.0);
    struct Case {
        const char* line;
        std::string why; // empty: finished completely
    };
    for (const Case& c :
         {Case{"cat", ""},
          Case{"grep -q -F velmora-not-in-the-sound", "grep ended with exit status 1"},
          Case{"head -c 10", "head ended before the end of its input"}}) {
        SCOPED_TRACE(c.line);
        const Handle channel = openDecoding(engine, dir, ref, {});
        ASSERT_NE(channel, 0u);
        const Handle encoder = engine.encodeStart(channel, c.line, {});
        ASSERT_NE(encoder, 0u);
        readToEnd(engine, channel);
        // Filled beforehand so that the `cat` case proves a complete finish clears the text rather
        // than leaving it alone.
        std::string why = "unchanged";
        EXPECT_EQ(engine.encodeFinish(encoder, &why), c.why.empty());
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(engine.encodeIsActive(encoder), audio::ActiveState::Stopped);
        EXPECT_FALSE(engine.encodeFinish(encoder)) << "freed";
        EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::BadHandle);
        // The next round writes source.wav again in the same folder, so this channel is let go
        // first.
        engine.streamFree(channel);
    }
}

TEST(Encode, WaveFormatChoiceAndAcmFile) {
    enctest::TempDir dir;
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    const std::vector<float> ref = enctest::music(0.5);
    const Handle channel = openDecoding(engine, dir, ref, {});
    ASSERT_NE(channel, 0u);
    char form[18] = {};
    // With no buffer the call only reports the size a format needs, and no chooser is required for
    // that.
    EXPECT_EQ(engine.encodeGetACMFormat(channel, nullptr, 0, "", {}), 18u);
    // No chooser installed, then a cancel: error 2000.
    EXPECT_EQ(engine.encodeGetACMFormat(channel, form, sizeof form, "Format", {}), 0u);
    EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::FormatChoiceCancelled);
    // An empty optional is how a chooser reports a cancel; the result is the same as having no
    // chooser at all.
    engine.setWaveFormatChooser(
        [](const std::vector<enc::WaveFormatChoice>&, const std::string&) { return std::nullopt; });
    EXPECT_EQ(engine.encodeGetACMFormat(channel, form, sizeof form, "Format", {}), 0u);
    EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::FormatChoiceCancelled);

    std::string seenTitle;
    std::size_t offered = 0;
    // Captures locals by reference, so it must not be called after this test returns. It picks the
    // mu-law entry from whatever is offered.
    engine.setWaveFormatChooser([&](const std::vector<enc::WaveFormatChoice>& choices,
                                    const std::string& title) -> std::optional<enc::WaveFormat> {
        seenTitle = title;
        offered = choices.size();
        for (const auto& c : choices)
            if (c.format.tag == enc::WAVE_FORMAT_MULAW) return c.format;
        return std::nullopt;
    });
    ASSERT_EQ(engine.encodeGetACMFormat(channel, form, sizeof form, "Format",
                                        enc::FormatChoiceFlags::Default),
              18u);
    EXPECT_EQ(seenTitle, "Format");
    EXPECT_EQ(offered, 6u);
    const std::string out = (dir.path() / "mulaw.wav").string();
    const Handle encoder = engine.encodeStartACMFile(channel, form, {}, out);
    ASSERT_NE(encoder, 0u) << engine.errorGetCode();
    readToEnd(engine, channel);
    ASSERT_TRUE(engine.encodeStop(encoder));
    const std::vector<float> got = enctest::decode(out);
    // Mu-law stores one byte for each sample and adds no padding or delay, so the length must
    // match exactly and no lag is searched.
    ASSERT_EQ(got.size(), ref.size());
    EXPECT_GE(enctest::snrDb(ref, got, ref.size() / 2), 30.0); // G.711: about 38 dB

    // A zeroed format has tag 0 and no channels or rate, so it is refused as a format although the
    // channel is valid.
    const char bad[18] = {};
    EXPECT_EQ(engine.encodeStartACMFile(channel, bad, {}, out), 0u);
    EXPECT_EQ(engine.errorGetCode(), audio::ErrorCode::Format);
}

TEST(Encode, RecordingFeedsItsEncoderOnTheCaptureThread) {
    enctest::TempDir dir;
    const std::vector<float> ref = enctest::music(0.5);
    useCaptureFile(dir, ref);
    Engine engine;
    ASSERT_TRUE(engine.recordInit(-1));
    // Both are shared with the callback on the capture thread, hence atomic.
    std::atomic<Handle> encoder{0};
    std::atomic<std::size_t> samples{0};
    // Started paused so that the encoder can be attached before the first block arrives. Otherwise
    // the callback could still see handle 0, which counts as Stopped, return false and end the
    // recording at once.
    const Handle rec = engine.recordStart(
        44100, 2, audio::ChannelFlags::RecordPause, [&](const void*, std::uint32_t bytes) {
            // Counts 16-bit samples over both channels, the same unit as ref.size().
            samples += bytes / 2;
            // The recorder goes on while its encoder is active and more is wanted.
            return engine.encodeIsActive(encoder.load()) == audio::ActiveState::Playing &&
                   samples.load() < ref.size();
        });
    ASSERT_NE(rec, 0u);
    const std::string out = (dir.path() / "rec.wav").string();
    encoder = engine.encodeStart(rec, out, enc::EncodeFlags::Pcm);
    ASSERT_NE(encoder.load(), 0u);
    ASSERT_TRUE(engine.channelPlay(rec, false));
    // The recording stops itself once the callback returns false, here when ref.size() samples
    // have come in.
    ASSERT_TRUE(
        waitFor([&] { return engine.channelIsActive(rec) == audio::ActiveState::Stopped; }));
    ASSERT_TRUE(engine.encodeStop(encoder.load()));
    const std::vector<float> got = enctest::decode(out);
    // More than asked for may be recorded, since the callback can only stop at the end of a block.
    ASSERT_GE(got.size(), ref.size());
    // The tolerance is one and a half 16-bit steps, for the rounding from float to 16-bit and
    // back.
    for (std::size_t i = 0; i < ref.size(); ++i)
        ASSERT_NEAR(got[i], ref[i], 1.5f / 32767.0f) << i;
    EXPECT_TRUE(engine.streamFree(rec));
}

} // namespace
