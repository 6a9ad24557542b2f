// Every extension that can be produced here opens through the decoder chain
// with the right step, rate, channel count and length.

#include "Fixtures.h"

#include "audio/DecoderChain.h"
#include "audio/Engine.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace audio;
using namespace audio::test;

namespace {

// One row of the table below. The length check works in both directions, so a slack of 0 demands
// the exact frame count.
struct Case {
    std::string name;    // file name made in the temporary folder
    std::string decoder; // expected chain step
    std::uint32_t rate;
    std::uint32_t chans;
    std::uint64_t frames; // expected length in frames
    std::uint64_t slack;  // allowed difference (priming and padding of lossy codecs)
};

class DecoderChain : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The source is one second of stereo, 44100 frames
    // with 440 Hz in the first channel and 660 Hz in the second, which is why most rows expect
    // 44100 frames.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        source_ = dir_->file("source.wav");
        writeWav(source_, 44100, 2, 44100, [](std::uint64_t f, unsigned c) {
            return float(0.5 * std::sin(2 * M_PI * (c ? 660.0 : 440.0) * double(f) / 44100.0));
        });
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Makes the named fixture; false when a tool for it is missing.
    static bool make(const std::string& name) {
        const std::string out = dir_->file(name);
        // A fixture already in the folder is reused, so a name must stand for one content for the
        // whole suite.
        if (std::filesystem::exists(out)) return true;
        const std::string ext = std::filesystem::path(name).extension().string();
        auto ff = [&](std::vector<std::string> args) { return ffmpeg(source_, out, args); };
        // Checks on the full name have to stand before the check on their extension. Otherwise
        // "mp3.wav" would become a plain copy of the source and "six.flac" would come out in
        // stereo.
        if (name == "silence.mp1") {
            writeLayerOne(out, 44100, 100);
            return true;
        }
        if (name == "mono22k.wav") {
            writeWav(out, 22050, 1, 22050, sine(1000, 0.5, 22050));
            return true;
        }
        if (name == "six.flac") return ff({"-ac", "6", "-c:a", "flac"});
        // WAV files whose data is not PCM: MPEG audio (tags 0x55, 0x50), AC3.
        if (name == "mp3.wav") return ff({"-c:a", "libmp3lame", "-f", "wav"});
        if (name == "mp2.wav") return ff({"-c:a", "mp2", "-f", "wav"});
        if (name == "ac3.wav") return ff({"-c:a", "ac3", "-f", "wav"});
        // The comma drops the result of copy_file and returns true; a failed copy throws instead
        // of returning false.
        if (ext == ".wav") return std::filesystem::copy_file(source_, out), true;
        if (ext == ".mp2") return ff({"-c:a", "mp2"});
        if (ext == ".mp3") return ff({"-c:a", "libmp3lame", "-b:a", "128k"});
        if (ext == ".ogg") return ff({"-c:a", "libvorbis"});
        if (ext == ".aiff" || ext == ".aif") return ff({"-f", "aiff"});
        if (ext == ".au" || ext == ".snd") return ff({"-f", "au"});
        if (ext == ".wma") return ff({"-c:a", "wmav2", "-f", "asf"});
        if (ext == ".flac") return ff({"-c:a", "flac"});
        if (ext == ".wv") return ff({"-c:a", "wavpack", "-f", "wv"});
        // Resampled to 32000 Hz mono, so one second is 32000 frames in this row and not 44100.
        if (ext == ".spx") return ff({"-c:a", "libspeex", "-ar", "32000", "-ac", "1", "-f", "ogg"});
        if (ext == ".aac") return ff({"-c:a", "aac", "-f", "adts"});
        if (name == "alac.m4a") return ff({"-c:a", "alac", "-f", "ipod"});
        if (ext == ".m4a") return ff({"-c:a", "aac", "-f", "ipod"});
        if (ext == ".ac3") return ff({"-c:a", "ac3"});
        if (ext == ".tta") return ff({"-c:a", "tta", "-f", "tta"});
        if (ext == ".mpc" || ext == ".mpp" || ext == ".mp+") {
            // Without the encoder there is no fixture. When it has run, the existence of the
            // output file decides, not the result of run().
            if (!haveProgram("mpcenc")) return false;
            run({"mpcenc", "--silent", "--overwrite", source_, out});
            return std::filesystem::exists(out);
        }
        if (ext == ".ape" || ext == ".mac") {
            if (!haveProgram("jmac")) return false;
            run({"jmac", "c2000", source_, out});
            return std::filesystem::exists(out);
        }
        if (ext == ".mid" || ext == ".midi" || ext == ".kar") {
            writeMidi(out, 1.0);
            return true;
        }
        if (ext == ".mod") {
            // The expected length follows from these 64 rows: 7.68 s x 44100 = 338688 frames.
            writeMod(out, 64);
            return true;
        }
        if (ext == ".rmi") {
            // An .rmi file is a standard MIDI file inside a RIFF container, so the plain file is
            // written beside it first and then read back to be wrapped.
            writeMidi(out + ".smf", 1.0);
            const std::string smf = readBytes(out + ".smf");
            std::string riff = "RIFF";
            // RIFF sizes are stored with the low byte first, whatever the byte order of the
            // machine.
            auto le32 = [](std::uint32_t v) {
                return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
            };
            // The RIFF size counts what follows it: "RMID", "data" and the inner size field take 4
            // bytes each, 12 in all, plus the MIDI data. A 100-byte MIDI file gives 112 outside
            // and 100 inside.
            riff += le32(std::uint32_t(12 + smf.size())) + "RMID" + "data" +
                    le32(std::uint32_t(smf.size())) + smf;
            writeBytes(out, riff);
            return true;
        }
        // An extension without a rule counts as not made, so a new row in the table needs a branch
        // above.
        return false;
    }

    // Static because googletest builds a new fixture object for each test, while the folder and
    // the source are shared by the suite.
    static TempDir* dir_;
    static std::string source_;
};

TempDir* DecoderChain::dir_ = nullptr;
std::string DecoderChain::source_;

TEST_F(DecoderChain, EachFormatOpensWithItsDecoder) {
    const std::vector<Case> cases = {
        {"silence.mp1", "core", 44100, 2, 38400, 1200},
        {"a.mp2", "core", 44100, 2, 44100, 1700},
        {"a.mp3", "core", 44100, 2, 44100, 0},
        {"a.ogg", "core", 44100, 2, 44100, 0},
        {"a.wav", "core", 44100, 2, 44100, 0},
        {"mono22k.wav", "core", 22050, 1, 22050, 0},
        {"mp3.wav", "core", 44100, 2, 44100, 2400},
        {"mp2.wav", "core", 44100, 2, 44100, 1700},
        {"ac3.wav", "core", 44100, 2, 44100, 1536 + 256},
        {"a.aiff", "core", 44100, 2, 44100, 0},
        {"a.aif", "core", 44100, 2, 44100, 0},
        {"a.au", "core", 44100, 2, 44100, 0},
        {"a.snd", "core", 44100, 2, 44100, 0},
        {"a.mod", "module", 44100, 2, 338688, 0}, // 64 rows x 6 ticks x 20 ms = 7.68 s
        {"a.wma", "wma", 44100, 2, 44100, 4096},
        {"a.mpc", "mpc", 44100, 2, 44100, 0},
        {"a.mpp", "mpc", 44100, 2, 44100, 0},
        {"a.mp+", "mpc", 44100, 2, 44100, 0},
        {"a.wv", "wv", 44100, 2, 44100, 0},
        {"a.spx", "spx", 32000, 1, 32000, 1000},
        {"a.flac", "flac", 44100, 2, 44100, 0},
        {"six.flac", "flac", 44100, 6, 44100, 0},
        {"a.mid", "midi", 44100, 2, 44100, 0},
        {"a.midi", "midi", 44100, 2, 44100, 0},
        {"a.kar", "midi", 44100, 2, 44100, 0},
        {"a.rmi", "midi", 44100, 2, 44100, 0},
        {"a.ape", "ape", 44100, 2, 44100, 0},
        {"a.mac", "ape", 44100, 2, 44100, 0},
        {"a.aac", "aac", 44100, 2, 44100, 2048 + 1024},
        {"aac.m4a", "aac", 44100, 2, 44100, 2048},
        {"alac.m4a", "alac", 44100, 2, 44100, 0},
        {"a.ac3", "ac3", 44100, 2, 44100, 1536 + 256},
        {"a.tta", "tta", 44100, 2, 44100, 0},
    };
    // One engine serves all rows, so each row frees its channel before the next begins.
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fatal check: a missing mpcenc or jmac ends the whole test here, and the rows after it
        // are not run.
        ASSERT_TRUE(make(c.name)) << "fixture not made";
        const ChainResult r = openWithChain(engine, dir_->file(c.name), {});
        ASSERT_NE(r.handle, 0u) << "no decoder opened it";
        // The step is checked twice, as the chain reports it and as the engine names it for the
        // handle.
        EXPECT_EQ(decoderName(r.kind), c.decoder);
        EXPECT_EQ(engine.channelDecoderName(r.handle), c.decoder);
        ChannelInfo info;
        ASSERT_TRUE(engine.channelGetInfo(r.handle, info));
        EXPECT_EQ(info.freq, c.rate);
        EXPECT_EQ(info.chans, c.chans);
        const std::uint64_t bytes = engine.channelGetLength(r.handle);
        // The error value has to be ruled out before the division, or it would pass for a huge
        // length.
        ASSERT_NE(bytes, kBadPosition);
        // Two bytes a sample: 176400 bytes of stereo are 44100 frames, and so are 529200 bytes of
        // six channels.
        const std::uint64_t frames = bytes / (2 * info.chans);
        // The numbers are unsigned, so the smaller is taken from the larger; a plain difference
        // below zero would wrap round.
        EXPECT_LE(frames > c.frames ? frames - c.frames : c.frames - frames, c.slack)
            << "length " << frames << " frames";
        // The length is what decoding really gives.
        std::vector<char> buffer(1 << 16);
        std::uint64_t decoded = 0;
        for (;;) {
            const std::uint32_t got =
                engine.channelGetData(r.handle, buffer.data(), std::uint32_t(buffer.size()));
            // The end of the data arrives as this value, which must not be added to the sum. A
            // short last block is still counted.
            if (got == kBadData) break;
            decoded += got;
        }
        // Exact even for rows with slack: the slack covers the codec's padding against the table,
        // not a reported length that differs from the decoded one.
        EXPECT_EQ(decoded, bytes);
        EXPECT_EQ(engine.channelIsActive(r.handle), ActiveState::Stopped);
        // The table does not tell streams from modules, so both frees are called and their results
        // ignored.
        engine.streamFree(r.handle);
        engine.musicFree(r.handle);
    }
}
} // namespace
