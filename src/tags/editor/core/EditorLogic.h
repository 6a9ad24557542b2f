#pragma once
// What the tag editor decides, without widgets: which pages an entry's
// extension fills and which Save and Remove buttons it enables, what each
// page shows for a file (texts ready for the controls), what Save and Remove
// write, and the messages they give. The window only copies these texts into
// its controls and back.
//
// EditorModel remembers the file the pages were last filled from; Save and
// Remove act on that file, whatever row the playlist has focused since.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::tageditor {

// The pages in their order on the page control.
enum class Page { Id3v1 = 0, Id3v2 = 1, Wma = 2, Ogg = 3, Music = 4, Wav = 5 };

// The Save and Remove buttons of the four editable pages.
struct EditButtons {
    bool id3v1 = false, id3v2 = false, wma = false, ogg = false;
    bool operator==(const EditButtons&) const = default;
};

// What a refresh does for an extension (lower case with its dot).
struct RefreshPlan {
    std::vector<Page> fills;   // in this order
    std::optional<Page> front; // none: the page in front stays
    EditButtons buttons;       // every other Save and Remove is disabled
};
RefreshPlan refreshPlanFor(std::string_view ext);

// Previous (step -1) and Next (step +1) over the playlist's rows: the row to
// focus, wrapping at both ends; Next with no focused row goes to the first
// row. -1 (nothing to do) with fewer than 2 rows.
int stepFocus(int focused, int count, int step);

// A typed track number: text that is not a decimal number, and numbers of 0
// or below, give 0; a number above max is refused (ok false, message set).
struct TrackNumber {
    bool ok = true;
    std::uint32_t value = 0;
    std::string message;
};
TrackNumber parseTrackNumber(std::string_view text, std::uint32_t max);

// The Ogg vendor text on two lines: up to 24 characters whole on the first;
// a longer one split at a space (the last one at or before character 30,
// else the first), the second line at most 30 characters.
struct VendorLines {
    std::string line1, line2;
};
VendorLines splitVendor(std::string_view vendor);

// "m:ss" with the total minutes, so an hour and more reads "75:00".
std::string oggLengthText(double seconds);
// "mm:ss" with at least two digits each, of the seconds rounded; "" for 0.
std::string wavDurationText(double seconds);
// Digits grouped by the separator ("1,234,567").
std::string groupDigits(std::int64_t value, std::string_view separator);

// ---- page contents (texts as the controls show them)

struct Id3v1Page {
    std::string exists, version, title, artist, album, year, comment, track;
    int genreItem = 0; // 0 = the empty item, else genre index + 1
};
struct Id3v2Page {
    std::string exists, size, version, title, artist, album, track, year, genre, comment, copyright,
        encoder, composer, language, origArtist, link;
};
struct OggPage {
    std::string length, averageBitrate, fileSize, nominalBitrate, channels, samplingRate, serial,
        version, vendor1, vendor2;
    std::string title, artist, album, track, date, genre, comment;
};
struct WmaPage {
    std::string size, length, bitrate, samplingRate, channels, vbr, version;
    std::string artist, title, album, genre, year, track, encoder, composer, copyright, url;
    std::string comments, lyrics;
};
struct MusicPage {
    std::string name, message;
    std::vector<std::string> instruments, samples; // "n name", n from 1
};
struct WavPage {
    std::string validHeader, format, channelMode, sampleRate, bytesPerSecond, blockAlign,
        bitsPerSample, headerSize, fileSize, duration;
};

// The texts a tracker module carries, read through the audio library.
struct ModuleTexts {
    std::string name, message;
    std::vector<std::string> instruments, samples;
};
using ModuleReader = std::function<std::optional<ModuleTexts>(const std::filesystem::path&)>;

// A message for the user: plain (Information) or an error dialog (Critical).
struct Message {
    enum Kind { Plain, Error } kind = Plain;
    std::string text;
};

// ---- what the user typed, for the saves

struct Id3v1Edit {
    std::string title, artist, album, year, comment, track;
    int genreItem = 0;
};
struct Id3v2Edit {
    std::string title, artist, album, track, year, genre, comment, copyright, encoder, composer,
        language, origArtist, link;
};
struct OggEdit {
    std::string title, artist, album, track, date, genre, comment;
};
struct WmaEdit {
    std::string artist, title, album, genre, year, track, encoder, composer, copyright, url;
    std::string comments, lyrics;
};

// The outcome of a save or a removal: the messages to show, in order, and
// whether the page is to be filled again from the file.
struct EditResult {
    bool written = false;
    bool refill = false;
    std::vector<Message> messages;
};

class EditorModel {
public:
    // The file name and its grouping of thousands for "#,# bytes".
    explicit EditorModel(std::string groupSeparator = ",");

    void setModuleReader(ModuleReader reader) { moduleReader_ = std::move(reader); }

    // The refresh: remembers the file and its extension and works out the plan.
    RefreshPlan refresh(const std::string& path, const std::string& ext);
    const std::string& path() const { return path_; }
    const std::string& ext() const { return ext_; }

    // Page fills of the remembered file; messages are appended to out.
    Id3v1Page fillId3v1(std::vector<Message>& out) const;
    Id3v2Page fillId3v2(std::vector<Message>& out) const;
    OggPage fillOgg(std::vector<Message>& out) const;
    WmaPage fillWma(std::vector<Message>& out) const;
    MusicPage fillMusic() const;
    WavPage fillWav(std::vector<Message>& out) const;

    EditResult saveId3v1(const Id3v1Edit& edit) const;
    EditResult saveId3v2(const Id3v2Edit& edit) const;
    EditResult saveOgg(const OggEdit& edit) const;
    EditResult saveWma(const WmaEdit& edit) const;

    EditResult removeId3v1() const;
    EditResult removeId3v2() const;
    EditResult removeOgg() const;
    EditResult removeWma() const;

    // The message texts.
    static std::string missingFile(const std::string& path);
    static std::string cannotRead(const std::string& path);
    static std::string cannotSave(const std::string& path);
    static std::string cannotRemove(const std::string& path);
    static constexpr const char* kSaved = "Tag succesfully saved!";
    static constexpr const char* kRemoved = "Tag succesfully removed!";
    static constexpr const char* kWmaLoadFailed = "Sorry ,Could not load the WMA Tag";
    static constexpr const char* kWmaSaveFailed = "Sorry ,Could not save the WMA-Tag";

private:
    bool fileExists() const;
    // A page is filled only from a file that is there; a missing one is
    // said in out.
    bool pageFileThere(std::vector<Message>& out) const;

    std::string groupSeparator_;
    ModuleReader moduleReader_;
    std::string path_;
    std::string ext_;
};

// The ID3v1 and ID3v2 track rules (0 to 255, 0 to 65535) for other callers
// that save tags by the editor's rules.
inline constexpr std::uint32_t kId3v1TrackMax = 255;
inline constexpr std::uint32_t kId3v2TrackMax = 65535;
inline constexpr std::uint32_t kOggTrackMax = 65535;

} // namespace velmora::tageditor
