// Tracker modules (texts, flags, exact lengths), MIDI with SoundFonts, the CD
// step without a drive, OptimFROG, and damaged files.

#include "Fixtures.h"

#include "audio/DecoderChain.h"
#include "audio/Engine.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace audio;
using namespace audio::test;

namespace {

// The paths below belong to optional system packages. Each test that uses one checks for it first
// and skips, so a machine without the data doesn't fail.
const std::string kXm = "/usr/share/games/njam/data/dali.xm";
const std::string kS3m = "/usr/share/games/njam/data/ritam.s3m";
const std::string kIt = "/usr/share/games/biniax2/music/biniax_common02.it";
const std::string kFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Makes a single read and assumes a stereo channel opened with SampleFloat. The engine counts
// bytes: 44100 frames ask for 352800, and the result is divided by 4 to get floats. A short read
// shrinks the vector, and kBadData becomes an empty one instead of a huge size.
std::vector<float> render(Engine& engine, Handle h, std::size_t frames) {
    std::vector<float> out(frames * 2);
    const std::uint32_t got =
        engine.channelGetData(h, out.data(), std::uint32_t(out.size() * sizeof(float)));
    out.resize(got == kBadData ? 0 : got / sizeof(float));
    return out;
}

TEST(Modules, TextsLengthsAndRate) {
    if (!exists(kXm) || !exists(kIt) || !exists(kS3m)) GTEST_SKIP() << "njam-data, biniax2-data";
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    for (const std::string& path : std::vector<std::string>{kXm, kS3m, kIt}) {
        SCOPED_TRACE(path);
        const Handle h = engine.musicLoad(path, 0, 0,
                                          ChannelFlags::StreamDecode | ChannelFlags::MusicPrescan |
                                              ChannelFlags::SampleFloat,
                                          22050);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(engine.channelDecoderName(h), "module");
        // The refused call must leave the handle usable, since everything below still reads
        // through it.
        EXPECT_FALSE(engine.streamFree(h)); // a music is freed as music
        ChannelInfo info;
        ASSERT_TRUE(engine.channelGetInfo(h, info));
        EXPECT_EQ(info.freq, 22050u);
        EXPECT_EQ(info.chans, 2u);
        EXPECT_EQ(info.ctype, ChannelType::MusicMod);
        const std::uint64_t length = engine.channelGetLength(h);
        ASSERT_NE(length, kBadPosition);
        // Lengths are in bytes: 22050 frames of 8 bytes (two floats) for 5 seconds, so the module
        // must be longer than 882000 bytes.
        EXPECT_GT(length, 22050u * 8 * 5);
        EXPECT_TRUE(engine.channelGetTags(h, TagType::MusicName).has_value());
        // The slot number is added to the tag's base value. Either kind of text is enough, so a
        // format that names only samples passes too.
        EXPECT_TRUE(engine.channelGetTags(h, TagType::MusicInstrument + 0).has_value() ||
                    engine.channelGetTags(h, TagType::MusicSample + 0).has_value());
        // A slot past the last sample must give no value at all, which is different from an empty
        // name.
        EXPECT_FALSE(engine.channelGetTags(h, TagType::MusicSample + 250).has_value());
        // Seeking near the end leaves exactly the rest.
        ASSERT_TRUE(engine.channelSetPosition(h, length - 22050 * 8));
        // Asks for two seconds where one is left. Getting exactly 44100 floats back shows that the
        // reported length is exact, as the read was not cut by the size of the buffer.
        std::vector<float> rest = render(engine, h, 44100);
        EXPECT_EQ(rest.size(), 22050u * 2);
        EXPECT_TRUE(engine.musicFree(h));
    }
    // The song message of the biniax module, and no length without PRESCAN.
    const Handle it = engine.musicLoad(kIt, 0, 0, ChannelFlags::StreamDecode, 0);
    ASSERT_NE(it, 0u);
    // value_or("") makes a missing message and an empty one fail alike.
    EXPECT_FALSE(engine.channelGetTags(it, TagType::MusicMessage).value_or("").empty());
    // The error code checked next belongs to this call, so no other engine call should come
    // between the two.
    EXPECT_EQ(engine.channelGetLength(it), kBadPosition);
    EXPECT_EQ(engine.errorGetCode(), ErrorCode::NotAvail);
    // A module is not a stream of the core decoder, nor the other way round.
    EXPECT_EQ(engine.streamCreateFile(kXm, 0, 0, ChannelFlags::StreamDecode), 0u);
}

TEST(Modules, FlagsChangeTheRendering) {
    if (!exists(kXm) || !exists(kS3m)) GTEST_SKIP() << "njam-data";
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    // Loads the module afresh for each render, so every result starts at the beginning with no
    // state left from the last one and differs only by the added flags.
    auto first = [&](const std::string& path, ChannelFlags flags) {
        const Handle h = engine.musicLoad(path, 0, 0,
                                          ChannelFlags::StreamDecode | ChannelFlags::MusicPrescan |
                                              ChannelFlags::SampleFloat | flags,
                                          0);
        std::vector<float> out = render(engine, h, 44100 * 4);
        engine.musicFree(h);
        return out;
    };
    for (const std::string& path : std::vector<std::string>{kXm, kS3m}) {
        SCOPED_TRACE(path);
        const std::vector<float> plain = first(path, ChannelFlags::None);
        // Two failed renders would both be empty and compare equal, so this has to pass before the
        // comparisons mean anything.
        ASSERT_FALSE(plain.empty());
        EXPECT_EQ(first(path, ChannelFlags::None), plain); // deterministic
        EXPECT_NE(first(path, ChannelFlags::MusicRamps), plain);
    }
    // Surround widens the stereo image of a module that plays on one side.
    TempDir dir;
    const std::string mod = dir.file("left.mod");
    writeMod(mod);
    // Adds up the distance between left and right over all frames: a frame of 0.5 and -0.25 adds
    // 0.75, equal channels add nothing. An empty render gives 0, which the check on plainSide then
    // catches.
    auto side = [](const std::vector<float>& s) {
        double sum = 0;
        for (std::size_t i = 0; i + 1 < s.size(); i += 2)
            sum += std::fabs(s[i] - s[i + 1]);
        return sum;
    };
    const double plainSide = side(first(mod, ChannelFlags::None));
    EXPECT_GT(plainSide, 0.0);
    // The limits are ratios to the plain render, so the loudness of the module drops out: a plain
    // sum of 1000 needs more than 1200 here and more than 1100 below.
    EXPECT_GT(side(first(mod, ChannelFlags::MusicSurround2)), plainSide * 1.2);
    EXPECT_GT(side(first(mod, ChannelFlags::MusicSurround)), plainSide * 1.1);
}

TEST(Midi, SoundFontsDefaultAndPerChannel) {
    if (!exists(kFont)) GTEST_SKIP() << "timgm6mb-soundfont";
    TempDir dir;
    const std::string mid = dir.file("a.mid");
    writeMidi(mid, 2.0);
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    EXPECT_EQ(engine.midiFontInit(dir.file("missing.sf2")), 0u);
    EXPECT_EQ(engine.midiFontInit(mid), 0u); // not a SoundFont
    const Handle font = engine.midiFontInit(kFont);
    ASSERT_NE(font, 0u);
    // Handle 0 addresses the default fonts instead of a channel. The loudness check below runs
    // before the channel is given fonts of its own, so the sound it finds comes from this default.
    ASSERT_TRUE(engine.midiStreamSetFonts(0, {{font, -1, 0}}));
    const Handle h =
        engine.createWith(DecoderKind::Midi, mid, 0, 0, ChannelFlags::StreamDecode, 32000);
    ASSERT_NE(h, 0u);
    ChannelInfo info;
    ASSERT_TRUE(engine.channelGetInfo(h, info));
    EXPECT_EQ(info.freq, 32000u);
    // 32000 frames a second for 2 seconds, with 2 channels of 2 bytes: 256000 bytes.
    EXPECT_EQ(engine.channelGetLength(h), 32000u * 2 * 2 * 2); // 2 s, from ticks and tempo
    std::vector<std::int16_t> pcm(32000 * 2);
    ASSERT_EQ(engine.channelGetData(h, pcm.data(), std::uint32_t(pcm.size() * 2)), pcm.size() * 2);
    const int loudest = *std::max_element(pcm.begin(), pcm.end());
    // Full scale is 32767, so about one percent is enough; the check only tells sound from the
    // silence of a stream without instruments.
    EXPECT_GT(loudest, 300);
    EXPECT_TRUE(engine.midiStreamSetFonts(h, {{font, -1, 0}}));
    // The channel is valid here, so it is the unknown font handle that makes the call fail.
    EXPECT_FALSE(engine.midiStreamSetFonts(h, {{12345, -1, 0}}));
    // The tempo stream passes fonts to its MIDI source.
    const Handle t = engine.tempoCreate(h, ChannelFlags::FxFreeSource | ChannelFlags::StreamDecode);
    EXPECT_TRUE(engine.midiStreamSetFonts(t, {{font, -1, 0}}));
    // The tempo stream still lists the font at this point, and freeing it must succeed all the
    // same.
    EXPECT_TRUE(engine.midiFontFree(font));
}

TEST(Chain, CdWithoutDriveOptimFrogAndNothing) {
    TempDir dir;
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    // No drive here: the door is not open and a track does not open.
    ASSERT_TRUE(engine.setConfigPtr(ConfigOption::CdDevice, dir.file("no-drive").c_str()));
    // The configured path lies in the fresh temporary directory, where nothing has that name, so a
    // real drive in the machine can't change the result.
    EXPECT_FALSE(engine.cdDoorIsOpen(0));
    EXPECT_FALSE(engine.cdDoor(0, 1));
    writeBytes(dir.file("Track01.cda"), std::string(44, 'x'));
    EXPECT_EQ(engine.cdStreamCreateFile(dir.file("Track01.cda"), ChannelFlags::StreamDecode), 0u);
    // OptimFROG opens nothing, also a file that exists.
    writeBytes(dir.file("a.ofr"), "OFR " + std::string(200, '\0'));
    EXPECT_EQ(
        engine.createWith(DecoderKind::Ofr, dir.file("a.ofr"), 0, 0, ChannelFlags::StreamDecode),
        0u);
    // The codes keep two failures apart: FileForm for a file that is there but isn't decoded,
    // FileOpen below for one that is missing.
    EXPECT_EQ(engine.errorGetCode(), ErrorCode::FileForm);
    EXPECT_EQ(
        engine.createWith(DecoderKind::Ofr, dir.file("none.ofr"), 0, 0, ChannelFlags::StreamDecode),
        0u);
    EXPECT_EQ(engine.errorGetCode(), ErrorCode::FileOpen);
    // The whole chain has to run out of decoders for both files and report handle 0.
    EXPECT_EQ(openWithChain(engine, dir.file("a.ofr"), {}).handle, 0u);
    EXPECT_EQ(openWithChain(engine, dir.file("Track01.cda"), {}).handle, 0u);
}

TEST(Chain, CdTrackFromADiscImage) {
    // A bin/cue image stands for drive 0: two audio tracks of raw CD sectors.
    TempDir dir;
    // A CD second is 75 sectors of 588 stereo frames, which makes 44100 frames. The cue text below
    // puts track 2 at one second, so a change to sectors1 needs a change there too.
    const unsigned sectors1 = 75, sectors2 = 150; // 1 s and 2 s
    std::string bin;
    for (unsigned i = 0; i < (sectors1 + sectors2) * 588; ++i) {
        // The periods 1000 and 777 share no factor, so a pair of values repeats only after 777000
        // frames, far beyond the 132300 written. A read that is off by even one frame therefore
        // shows.
        const auto left = std::int16_t(i % 1000), right = std::int16_t(-int(i % 777));
        // Raw CD audio is 16-bit with the low byte first, so -34 (0xFFDE) is stored as DE FF.
        bin += char(left & 0xFF), bin += char(left >> 8);
        bin += char(right & 0xFF), bin += char(right >> 8);
    }
    writeBytes(dir.file("disc.bin"), bin);
    writeBytes(dir.file("disc.cue"), "FILE \"disc.bin\" BINARY\n"
                                     "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                     "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n");
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    ASSERT_TRUE(engine.setConfigPtr(ConfigOption::CdDevice, dir.file("disc.cue").c_str()));
    EXPECT_FALSE(engine.cdDoorIsOpen(0)); // an image has no tray
    // No Track02.cda is ever written: the number in the name alone picks the track of the image.
    const Handle h = engine.cdStreamCreateFile(dir.file("Track02.cda"), ChannelFlags::StreamDecode);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(engine.channelDecoderName(h), "cd");
    // No later index closes track 2, so its length has to come from the end of the image: 150
    // sectors of 588 frames of 4 bytes, or 352800 bytes.
    EXPECT_EQ(engine.channelGetLength(h), sectors2 * 588u * 4);
    ASSERT_TRUE(engine.channelSetPosition(h, 1000 * 4));
    std::int16_t frame[2] = {};
    ASSERT_EQ(engine.channelGetData(h, frame, 4), 4u);
    // The seek counted from the start of the track, the pattern from the start of the image. Frame
    // 44100 + 1000 = 45100 holds 100 on the left and -34 on the right.
    const unsigned i = sectors1 * 588 + 1000;
    EXPECT_EQ(frame[0], std::int16_t(i % 1000));
    EXPECT_EQ(frame[1], std::int16_t(-int(i % 777)));
    EXPECT_EQ(engine.cdStreamCreateFile(dir.file("Track03.cda"), ChannelFlags::StreamDecode), 0u);
    EXPECT_EQ(engine.cdStreamCreateFile(dir.file("Track01.wav"), ChannelFlags::StreamDecode), 0u);
}

// Damaged files: each either fails to open or decodes to an end.
TEST(Chain, DamagedFilesNeverCrashOrHang) {
    TempDir dir;
    const std::string wav = dir.file("s.wav");
    writeWav(wav, 44100, 2, 44100, sine(440, 0.5, 44100));
    std::vector<std::string> files;
    auto add = [&](const std::string& name, const std::string& bytes) {
        writeBytes(dir.file(name), bytes);
        files.push_back(dir.file(name));
    };
    const std::string pcm = readBytes(wav);
    add("empty.mp3", "");
    // Bytes with all bits set match the MPEG sync pattern at every position, so a search for the
    // first frame finds candidates everywhere.
    add("noise.mp3", std::string(5000, '\xFF'));
    add("cut.wav", pcm.substr(0, 100));
    std::string lying = pcm;
    // Bytes 40 to 43 hold the data size in a WAV with the plain 44-byte header. Low byte first
    // they now claim 0x7FFFFFFF bytes, nearly 2 GB, for about a second of sound.
    lying[40] = '\xFF', lying[41] = '\xFF', lying[42] = '\xFF', lying[43] = '\x7F';
    add("lying.wav", lying);
    // The explicit length of 24 keeps the zero bytes; without it the string would end after
    // "MThd". The header promises two tracks, yet one follows, and that one claims 255 bytes but
    // has two.
    add("header.mid", std::string("MThd\0\0\0\6\0\1\0\2\1\xE0MTrk\0\0\0\xFF\x00\x90", 24));
    add("fake.xm", "Extended Module: " + std::string(300, '\x01'));
    add("fake.mpc", "MPCK" + std::string(100, '\x7F'));
    for (const std::string ext : {"mp3", "ogg", "flac", "wma", "m4a"}) {
        const std::string good = dir.file("good." + ext);
        std::vector<std::string> args;
        if (ext == "mp3") args = {"-c:a", "libmp3lame"};
        if (ext == "ogg") args = {"-c:a", "libvorbis"};
        if (ext == "wma") args = {"-c:a", "wmav2"};
        if (ext == "m4a") args = {"-c:a", "aac"};
        // Without ffmpeg or one of its encoders that format is left out, and the handmade files
        // above are still tested.
        if (!ffmpeg(wav, good, args)) continue;
        const std::string bytes = readBytes(good);
        add("cut." + ext, bytes.substr(0, bytes.size() / 2));
        std::string flipped = bytes;
        // Starting a third of the way in leaves the front of the file intact, so a decoder may
        // well open it and meet the damage later. In 3000 bytes this changes positions 1000, 1097
        // and so on, 21 in all.
        for (std::size_t i = bytes.size() / 3; i < bytes.size(); i += 97)
            flipped[i] ^= 0x5A;
        add("flipped." + ext, flipped);
    }
    Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    std::vector<char> buffer(1 << 16);
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        const ChainResult r = openWithChain(engine, f, {});
        if (r.handle == 0) continue;
        int reads = 0;
        // Only kBadData ends the loop, and empty reads count towards the limit. 10000 reads of 64
        // KB are about 655 MB, so a decoder that filled up the 2 GB claimed by lying.wav, some
        // 32768 reads, would fail here.
        while (engine.channelGetData(r.handle, buffer.data(), std::uint32_t(buffer.size())) !=
               kBadData)
            ASSERT_LT(++reads, 10000) << "does not end";
        // The chain may return a stream or a music, and streamFree refuses a music, so both calls
        // are made and their results ignored.
        engine.streamFree(r.handle);
        engine.musicFree(r.handle);
    }
}

} // namespace
