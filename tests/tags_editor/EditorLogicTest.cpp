// The tag editor's decisions: the refresh table with its button states, the
// Previous/Next walk, track numbers, the vendor split and the length texts,
// then the page texts and saves on files made by lame, oggenc, ffmpeg and sox.

#include "EditorFixtures.h"

#include "audio/Engine.h"
#include "tags/editor/core/EditorLogic.h"
#include "tags/editor/core/ModuleTexts.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace velmora;
using namespace velmora::tageditor;

namespace {

TEST(EditorRefresh, PagesFrontPageAndButtonsByExtension) {
    using P = Page;
    struct Case {
        const char* ext;
        // The pages a refresh fills, compared in this order.
        std::vector<Page> fills;
        // No value means that the refresh names no page; the window then keeps the one in front.
        std::optional<Page> front;
        // The four flags stand for ID3v1, ID3v2, WMA and Ogg, in that order; {} turns all of them
        // off. For .ogg the second and fourth are on, since such a file may carry an ID3v2 tag
        // besides its own comments.
        EditButtons buttons;
    };
    const Case cases[] = {
        {".mp1", {P::Id3v1, P::Id3v2}, P::Id3v2, {true, true, false, false}},
        {".mp2", {P::Id3v1, P::Id3v2}, P::Id3v2, {true, true, false, false}},
        {".mp3", {P::Id3v1, P::Id3v2}, P::Id3v2, {true, true, false, false}},
        {".wav", {P::Wav}, P::Wav, {}},
        {".ogg", {P::Ogg, P::Id3v2}, P::Ogg, {false, true, false, true}},
        {".wma", {P::Wma}, P::Wma, {false, false, true, false}},
        {".xm", {P::Music}, P::Music, {}},
        {".it", {P::Music}, P::Music, {}},
        {".mod", {P::Music}, P::Music, {}},
        {".s3m", {P::Music}, P::Music, {}},
        {".mo3", {P::Music}, P::Music, {}},
        {".umx", {P::Music}, P::Music, {}},
        {".mid", {}, std::nullopt, {}},
        {".rmi", {}, std::nullopt, {}},
        {".kar", {}, std::nullopt, {}},
        // No page writes these: every Save and Remove is off (an ID3 tag
        // written into them would damage the file).
        {".fla", {}, std::nullopt, {}},
        {".mpc", {}, std::nullopt, {}},
        {".ape", {}, std::nullopt, {}},
        {".wv", {}, std::nullopt, {}},
        {".mtm", {}, std::nullopt, {}},
        {"", {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // Adds the extension to each failure below, which would otherwise not tell which row of
        // the table broke.
        SCOPED_TRACE(c.ext);
        const RefreshPlan plan = refreshPlanFor(c.ext);
        EXPECT_EQ(plan.fills, c.fills);
        EXPECT_EQ(plan.front, c.front);
        EXPECT_EQ(plan.buttons, c.buttons);
    }
}

// A result of -1 means that there is nowhere to go, as with one row or none. From row 4 of 5 a
// step of +1 gives 0, and from row 0 a step of -1 gives 4. With no row focused (-1), Next starts
// at the first row and Previous at the last.
TEST(EditorRefresh, PreviousAndNextWrapAndNeedTwoRows) {
    struct Case {
        int focused, count, step, expected;
    };
    const Case cases[] = {
        {0, 5, -1, 4},  {4, 5, +1, 0},  {2, 5, +1, 3},  {2, 5, -1, 1},   {-1, 5, +1, 0},
        {-1, 5, -1, 4}, {0, 1, +1, -1}, {0, 1, -1, -1}, {-1, 0, +1, -1}, {0, 2, -1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepFocus(c.focused, c.count, c.step), c.expected)
            << c.focused << " of " << c.count << " step " << c.step;
}

// Only a number above max is refused. A negative number or text that is not wholly a number is
// accepted as 0: "3/12" gives 0 and not 3, and " 4" gives 0 because of its leading space, while
// "+7" is read as 7. Numbers too long for an integer type keep to the same rule by their sign, so
// the long positive one is refused and the long negative one gives 0.
TEST(EditorTrackNumber, OutOfRangeIsRefusedAndNonNumbersGiveZero) {
    struct Case {
        const char* text;
        // The largest track the tag can hold: 255 for the single byte in ID3v1, 65535 for ID3v2
        // and Ogg.
        std::uint32_t max;
        bool ok;
        std::uint32_t value;
    };
    // 300 used to wrap to 44 in ID3v1; it is refused now.
    const Case cases[] = {
        {"300", 255, false, 0},
        {"256", 255, false, 0},
        {"255", 255, true, 255},
        {"1", 255, true, 1},
        {"0", 255, true, 0},
        {"-3", 255, true, 0},
        {"x", 255, true, 0},
        {"", 255, true, 0},
        {"3/12", 65535, true, 0},
        {" 4", 255, true, 0},
        {"+7", 255, true, 7},
        {"65535", 65535, true, 65535},
        {"65536", 65535, false, 0},
        {"300", 65535, true, 300},
        {"99999999999999999999999", 65535, false, 0},
        {"-99999999999999999999", 255, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TrackNumber t = parseTrackNumber(c.text, c.max);
        EXPECT_EQ(t.ok, c.ok);
        EXPECT_EQ(t.value, c.value);
        // The message is checked only for refused input, and it names the limit that was passed
        // in.
        if (!c.ok) {
            EXPECT_EQ(t.message, "Track number must be 0 to " + std::to_string(c.max));
        }
    }
}

TEST(EditorOggTexts, VendorSplit) {
    struct Case {
        std::string vendor, line1, line2;
    };
    // The Cyrillic row tells characters from bytes. Its spaces stand at characters 7, 11, 18, 25
    // and 31, so 25 is the last one within 30. Counted in UTF-8 bytes, the space after the third
    // word would be at 30 and the split would come one word too early.
    const Case cases[] = {
        // 29 characters, spaces at 9, 19 and 21: split at 21.
        {"abcdefgh ijklmnopq r abcdefgh", "abcdefgh ijklmnopq r", "abcdefgh"},
        {"Xiph.Org libVorbis I 20200704 (Reducing Environment)", "Xiph.Org libVorbis I 20200704",
         "(Reducing Environment)"},
        {"Xiph.Org libVorbis I 2002", "Xiph.Org libVorbis I", "2002"}, // 25 characters
        {"Xiph.Org libVorbis I 200", "Xiph.Org libVorbis I 200", ""},  // 24 stand whole
        {"", "", ""},
        // No space: line 1 empty, line 2 the first 30 characters.
        {"abcdefghijklmnopqrstuvwxy", "", "abcdefghijklmnopqrstuvwxy"},
        {std::string(40, 'v'), "", std::string(30, 'v')},
        // The first space beyond 30: split there; line 2 at most 30 characters.
        {std::string(33, 'a') + " " + std::string(40, 'b'), std::string(33, 'a'),
         std::string(30, 'b')},
        // A space exactly at 30 is still taken.
        {std::string(29, 'a') + " b c", std::string(29, 'a'), "b c"},
        // Characters, not bytes, are counted, and none is cut in half.
        {"Вендор Ogg кодека Vorbis 1.3.7 тест", "Вендор Ogg кодека Vorbis", "1.3.7 тест"},
        {std::string("ä") + std::string(30, 'x') + "ö", "",
         std::string("ä") + std::string(29, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vendor);
        const VendorLines lines = splitVendor(c.vendor);
        EXPECT_EQ(lines.line1, c.line1);
        EXPECT_EQ(lines.line2, c.line2);
    }
}

TEST(EditorDurations, OggWavAndGroupedTexts) {
    // Total minutes: an hour and more no longer wraps at 60.
    const std::pair<double, const char*> ogg[] = {{205.0, "3:25"},   {725.4, "12:05"},
                                                  {4500.0, "75:00"}, {0.0, "0:00"},
                                                  {59.99, "0:59"},   {36000.0, "600:00"}};
    // The Ogg length drops the fraction and does not pad the minutes: 59.99 stays "0:59", and
    // 725.4 is 12 * 60 + 5, so "12:05".
    for (const auto& [seconds, text] : ogg)
        EXPECT_EQ(oggLengthText(seconds), text) << seconds;
    // The WAV length is rounded to whole seconds and both parts have two digits, so 0.6 becomes
    // "00:01". What rounds to nothing, such as 0.4, gives an empty text and not "00:00". 4502 is
    // 75 * 60 + 2, so "75:02".
    const std::pair<double, const char*> wav[] = {
        {0.0, ""}, {0.4, ""}, {0.6, "00:01"}, {205.0, "03:25"}, {4502.0, "75:02"}, {65.0, "01:05"}};
    for (const auto& [seconds, text] : wav)
        EXPECT_EQ(wavDurationText(seconds), text) << seconds;
    // Groups are counted from the right, so the first one may be shorter: 1 and then 234 and 567.
    EXPECT_EQ(groupDigits(1234567, ","), "1,234,567");
    EXPECT_EQ(groupDigits(123456, "."), "123.456");
    EXPECT_EQ(groupDigits(999, ","), "999");
    EXPECT_EQ(groupDigits(0, ","), "0");
    // The sign is not counted as a digit; it stays in front of the first group.
    EXPECT_EQ(groupDigits(-1234, ","), "-1,234");
}

// ---- on real files

struct EditorFiles : ::testing::Test {
    // GoogleTest builds a new fixture for each test, so the tests can reuse names such as "a.mp3"
    // without meeting each other's files.
    test::TempDir dir{"velmora-tageditor"};
    // The comma is the digit separator that OggPageTexts expects in the file size.
    EditorModel model{","};
};

TEST_F(EditorFiles, Mp3PagesShowBothTags) {
    REQUIRE_TOOLS("lame", "sox", "ffmpeg");
    const auto mp3 = test::makeTaggedMp3(dir, "a.mp3");
    // refresh tells the model which file the later fill, save and remove calls act on; those calls
    // take no path of their own.
    model.refresh(mp3.string(), ".mp3");
    std::vector<Message> messages;
    const Id3v1Page v1 = model.fillId3v1(messages);
    EXPECT_EQ(v1.exists, "Yes");
    EXPECT_EQ(v1.version, "1.1");
    EXPECT_EQ(v1.title, "Alpha");
    EXPECT_EQ(v1.track, "7");
    // Rock is genre 17 in ID3v1, and item 0 of the list is the empty entry, so each genre sits one
    // place further on.
    EXPECT_EQ(v1.genreItem, 17 + 1);
    const Id3v2Page v2 = model.fillId3v2(messages);
    EXPECT_EQ(v2.exists, "Yes");
    EXPECT_EQ(v2.version, "2.3");
    EXPECT_TRUE(v2.size.ends_with(" bytes")) << v2.size;
    EXPECT_EQ(v2.artist, "Band");
    EXPECT_EQ(v2.track, "7");
    EXPECT_TRUE(messages.empty());

    // No tag: "No", the genre on the empty item, the ID3v2 track empty.
    ASSERT_TRUE(model.removeId3v1().written);
    ASSERT_TRUE(model.removeId3v2().written);
    // There is no refresh after the removals, so this passes only if filling a page reads the file
    // again.
    const Id3v1Page none = model.fillId3v1(messages);
    EXPECT_EQ(none.exists, "No");
    EXPECT_EQ(none.genreItem, 0);
    EXPECT_EQ(none.title, "");
    EXPECT_EQ(model.fillId3v2(messages).exists, "No");
}

TEST_F(EditorFiles, OutOfRangeTrackWritesNothing) {
    REQUIRE_TOOLS("lame", "sox", "ffmpeg");
    const auto mp3 = test::makeTaggedMp3(dir, "a.mp3");
    // Taken before any save, so that the last check covers both refused attempts.
    const std::string before = test::fileBytesChecksum(mp3);
    model.refresh(mp3.string(), ".mp3");
    // The sixth value, "300", is the track. The other fields are acceptable, so the track alone
    // causes the refusal.
    const EditResult v1 = model.saveId3v1({"T", "A", "B", "2000", "C", "300", 1});
    EXPECT_FALSE(v1.written);
    ASSERT_EQ(v1.messages.size(), 1u);
    EXPECT_EQ(v1.messages[0].text, "Track number must be 0 to 255");
    Id3v2Edit edit;
    // One above the largest accepted value; the other fields keep their defaults.
    edit.track = "65536";
    const EditResult v2 = model.saveId3v2(edit);
    EXPECT_FALSE(v2.written);
    // at(0) throws when there is no message, which GoogleTest reports as a failure of this test
    // instead of reading past the end.
    EXPECT_EQ(v2.messages.at(0).text, "Track number must be 0 to 65535");
    // The sum covers the whole file, tags included, so even a save that wrote only some of the
    // fields would show.
    EXPECT_EQ(test::fileBytesChecksum(mp3), before);
}

TEST_F(EditorFiles, OggPageTexts) {
    REQUIRE_TOOLS("oggenc", "sox");
    const auto ogg = test::makeTaggedOgg(dir, "a.ogg");
    model.refresh(ogg.string(), ".ogg");
    std::vector<Message> messages;
    const OggPage page = model.fillOgg(messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(page.length, "Length: 0:01");
    EXPECT_EQ(page.channels, "Channels: 2");
    EXPECT_EQ(page.samplingRate, "Sampling rate: 44100 Hz");
    EXPECT_EQ(page.version, "Version: 0");
    // Only the label is checked, because oggenc picks a random serial number for each file.
    EXPECT_TRUE(page.serial.starts_with("Serial number: ")) << page.serial;
    // stat prints the size with a line break after it; stoll stops at the break, so the text needs
    // no trimming.
    const std::string size = test::runProgram({"stat", "-c", "%s", ogg.string()}).out;
    EXPECT_EQ(page.fileSize, "File size: " + groupDigits(std::stoll(size), ",") + " bytes");
    EXPECT_TRUE(page.averageBitrate.ends_with(" kbps")) << page.averageBitrate;
    // These two lines are the vendor text that the installed libVorbis writes, split at its space
    // at 30. Another build of that library would change the expected texts.
    EXPECT_EQ(page.vendor1, "Xiph.Org libVorbis I 20200704");
    EXPECT_EQ(page.vendor2, "(Reducing Environment)");
    EXPECT_EQ(page.title, "Ogg Title");
    EXPECT_EQ(page.track, "3");
    EXPECT_EQ(page.date, "1999");
    EXPECT_EQ(page.genre, "Jazz");
}

// Needs no encoder, since the file is never made. Filling, saving and removing each have their own
// message for a missing file.
TEST_F(EditorFiles, MissingOggIsReportedBeforeAnyReaderRuns) {
    model.refresh(dir.file("gone.ogg"), ".ogg");
    std::vector<Message> messages;
    const OggPage page = model.fillOgg(messages);
    EXPECT_EQ(page.title, "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The file does not exist: " + dir.file("gone.ogg"));
    // The track "1" is within range, so the missing file is what makes the save fail.
    const EditResult save = model.saveOgg({"t", "", "", "1", "", "", ""});
    EXPECT_EQ(save.messages.at(0).text, "Can not save tag to the file: " + dir.file("gone.ogg"));
    EXPECT_EQ(model.removeOgg().messages.at(0).text,
              "Can not remove tag from the file: " + dir.file("gone.ogg"));
    // A failed save must not leave a new file behind under the missing name.
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.ogg"));
}

TEST_F(EditorFiles, WmaPageTextsAndMissingFile) {
    REQUIRE_TOOLS("ffmpeg");
    const auto wma = test::makeTaggedWma(dir, "a.wma");
    model.refresh(wma.string(), ".wma");
    std::vector<Message> messages;
    const WmaPage page = model.fillWma(messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(page.title, "Wma Title");
    EXPECT_EQ(page.artist, "Wma Artist");
    EXPECT_EQ(page.album, "Wma Album");
    EXPECT_EQ(page.channels, "Channels: 2");
    EXPECT_EQ(page.samplingRate, "Samplingrate: 44100 Hz");
    // The fraction depends on how the encoder pads its last block, so only the whole second and
    // the unit are checked.
    EXPECT_TRUE(page.length.starts_with("Length: 0:01.") && page.length.ends_with(" sec"))
        << page.length;
    EXPECT_TRUE(page.size.starts_with("File Size: ")) << page.size;
    // Either answer passes; the check is that the text takes one of its two forms.
    EXPECT_TRUE(page.vbr == "VBR: No" || page.vbr == "VBR: Yes") << page.vbr;

    model.refresh(dir.file("gone.wma"), ".wma");
    // Filling from a missing WMA file gives texts with zeros and adds no message, unlike the Ogg
    // and WAV pages. Only saving and removing report the file.
    EXPECT_EQ(model.fillWma(messages).samplingRate, "Samplingrate: 0 Hz");
    EXPECT_TRUE(messages.empty());
    const EditResult save = model.saveWma({});
    EXPECT_FALSE(save.written);
    EXPECT_EQ(save.messages.at(0).kind, Message::Error);
    EXPECT_EQ(model.removeWma().messages.at(0).text,
              "Can not remove tag from the file: " + dir.file("gone.wma"));
}

TEST_F(EditorFiles, WavPageTexts) {
    REQUIRE_TOOLS("sox");
    // 65 seconds carries over into minutes, so the expected "01:05" checks both parts of the
    // duration.
    const auto wav = test::makeWav(dir, "a.wav", 65.0);
    model.refresh(wav.string(), ".wav");
    std::vector<Message> messages;
    const WavPage page = model.fillWav(messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(page.validHeader, "Yes");
    EXPECT_EQ(page.format, "Windows PCM");
    EXPECT_EQ(page.sampleRate, "44100 hz");
    // Two channels of 16 bits make a block of 2 * 2 = 4 bytes, and 44100 blocks a second make
    // 176400 bytes.
    EXPECT_EQ(page.bytesPerSecond, "176400 bytes");
    EXPECT_EQ(page.blockAlign, "4 bytes");
    EXPECT_EQ(page.bitsPerSample, "16 bit");
    EXPECT_EQ(page.duration, "01:05");

    // A file that is not a WAV: "No"; a missing one: the message.
    test::runProgram({"cp", test::makeTaggedOgg(dir, "b.ogg").string(), dir.file("b.wav")});
    model.refresh(dir.file("b.wav"), ".wav");
    EXPECT_EQ(model.fillWav(messages).validHeader, "No");
    model.refresh(dir.file("gone.wav"), ".wav");
    model.fillWav(messages);
    // The same vector went through the fill of the Ogg file named b.wav, so a count of one also
    // shows that a wrong header adds no message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The file does not exist: " + dir.file("gone.wav"));
}

TEST_F(EditorFiles, ModulePageFromTheEngine) {
    // The module comes from an installed package and not from an encoder, so the test is skipped
    // where it is absent.
    const std::filesystem::path xm = "/usr/share/games/njam/data/dali.xm";
    if (!std::filesystem::exists(xm)) GTEST_SKIP() << "njam-data is not installed";
    audio::Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    // The reader has to be set before fillMusic. It is made from the engine, a local that ends
    // before the model does, so the model must not read modules after engine.free().
    model.setModuleReader(engineModuleReader(engine));
    model.refresh(xm.string(), ".xm");
    const MusicPage page = model.fillMusic();
    EXPECT_FALSE(page.name.empty());
    ASSERT_FALSE(page.instruments.empty());
    // Entries are numbered from 1, with a space between the number and the name.
    EXPECT_TRUE(page.instruments[0].starts_with("1 ")) << page.instruments[0];
    EXPECT_FALSE(page.samples.empty());
    // Not a module: an empty page.
    model.refresh(test::makeWav(dir, "a.xm").string(), ".xm");
    // The extension .xm picks the Music page, but the content is a WAV, so the reader finds no
    // module and the name stays empty.
    EXPECT_EQ(model.fillMusic().name, "");
    engine.free();
}

} // namespace

namespace {

TEST_F(EditorFiles, WmaThatCannotBeReadGivesTheSorryMessages) {
    // The stream is a temporary that ends with this statement, which writes out and closes the
    // file before the model opens it.
    std::ofstream(dir / "bad.wma") << "not an ASF header at all, just text";
    model.refresh(dir.file("bad.wma"), ".wma");
    std::vector<Message> messages;
    // A file that exists but cannot be parsed adds an error here, whereas a missing WMA file is
    // passed over in silence when its page is filled.
    model.fillWma(messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, Message::Error);
    EXPECT_EQ(messages[0].text, "Sorry ,Could not load the WMA Tag");
    WmaEdit edit;
    edit.title = "x";
    const EditResult save = model.saveWma(edit);
    EXPECT_FALSE(save.written);
    EXPECT_EQ(save.messages.at(0).text, "Sorry ,Could not save the WMA-Tag");
}

// An Ogg file with an ID3v2 tag in front: both pages fill, and each saves
// and removes without touching the other or the audio.
TEST_F(EditorFiles, OggWithId3v2SavesEachTagApart) {
    REQUIRE_TOOLS("oggenc", "sox", "ffmpeg");
    const auto ogg = test::makeTaggedOgg(dir, "a.ogg");
    // Taken before the first save and compared after the last removal, so one comparison covers
    // every change in between.
    const std::string audio = test::audioChecksum(ogg);
    model.refresh(ogg.string(), ".ogg");
    Id3v2Edit v2;
    v2.title = "ID3 title";
    ASSERT_TRUE(model.saveId3v2(v2).written);
    std::vector<Message> messages;
    EXPECT_EQ(model.fillId3v2(messages).title, "ID3 title");
    OggPage page = model.fillOgg(messages);
    EXPECT_EQ(page.title, "Ogg Title");
    // Only the title and the track are new; the other texts come from the page just read, so they
    // are written back as they were.
    ASSERT_TRUE(model.saveOgg({"Ogg new", page.artist, page.album, "4", page.date, page.genre, ""})
                    .written);
    EXPECT_EQ(model.fillOgg(messages).title, "Ogg new");
    EXPECT_EQ(model.fillId3v2(messages).title, "ID3 title");
    ASSERT_TRUE(model.removeId3v2().written);
    EXPECT_EQ(model.fillId3v2(messages).exists, "No");
    // The new track is still there after the ID3v2 tag in front of the Ogg data has been cut off.
    EXPECT_EQ(model.fillOgg(messages).track, "4");
    // Every fill above added to this one vector, so a single check covers them all.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(test::audioChecksum(ogg), audio);
}

} // namespace
