/*
 * Turns the tags and header details of one audio file into display texts for the editor's pages,
 * and writes edited texts back to that file or strips its tags. refresh has to come first: it
 * stores the path that the fills, saves and removals work on, and returns the plan of pages to
 * fill and buttons to enable. No tag data is held between calls, so each operation opens the file
 * again through a local tag object and sees its present state. Problems are handed back as
 * messages for the caller to show. Before the first refresh the path is empty, so fills give blank
 * pages and saves and removals report failure.
 */
#include "tags/editor/core/EditorLogic.h"

#include "tags/Genres.h"
#include "tags/Id3v1Tag.h"
#include "tags/Id3v2Tag.h"
#include "tags/OggVorbisFile.h"
#include "tags/TagFileIo.h"
#include "tags/WavFile.h"
#include "tags/WmaFile.h"

#include <cmath>
#include <cstdio>

namespace velmora::tageditor {
namespace {

// The error_code overload keeps a failing lookup, such as a denied folder, from throwing; it then
// counts as not there. An empty path is ruled out before the disk is asked.
bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::path(path), ec);
}

// Pads to at least two digits and cuts nothing: 5 gives "05", 75 gives "75" and 120 gives "120".
// Callers pass values of 0 or more.
std::string twoDigits(std::int64_t n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

// Byte offsets of each character's start in UTF-8 text, plus the end.
std::vector<std::size_t> characterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 skips them. A two-byte
    // letter followed by "a" gives starts 0 and 2, then the end 3.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    // The extra end entry makes the character count size() - 1, and lets a caller use
    // starts[count] as a cut position without a special case.
    starts.push_back(text.size());
    return starts;
}

} // namespace

// The comparison is exact, so the extension must arrive in lower case with its dot; ".MP3" would
// get the empty plan. That plan fills nothing, keeps the front page and leaves each button flag
// false.
RefreshPlan refreshPlanFor(std::string_view ext) {
    RefreshPlan plan;
    if (ext == ".mp1" || ext == ".mp2" || ext == ".mp3") {
        plan.fills = {Page::Id3v1, Page::Id3v2};
        plan.front = Page::Id3v2;
        plan.buttons.id3v1 = plan.buttons.id3v2 = true;
    } else if (ext == ".wav") {
        // The WAV and module branches set no button flag, because those pages have no save or
        // removal here.
        plan.fills = {Page::Wav};
        plan.front = Page::Wav;
    } else if (ext == ".ogg") {
        // An Ogg file also fills the ID3v2 page and enables its buttons, while the Ogg page is the
        // one brought to the front.
        plan.fills = {Page::Ogg, Page::Id3v2};
        plan.front = Page::Ogg;
        plan.buttons.id3v2 = plan.buttons.ogg = true;
    } else if (ext == ".wma") {
        plan.fills = {Page::Wma};
        plan.front = Page::Wma;
        plan.buttons.wma = true;
    } else if (ext == ".xm" || ext == ".it" || ext == ".mod" || ext == ".s3m" || ext == ".mo3" ||
               ext == ".umx") {
        plan.fills = {Page::Music};
        plan.front = Page::Music;
    }
    // Any other extension (MIDI, FLAC, Musepack, ...): no page can write
    // its file, so every Save and Remove is disabled.
    return plan;
}

int stepFocus(int focused, int count, int step) {
    if (count < 2) return -1;
    // With no valid focus there is no row to step from, so Next enters at the first row and
    // Previous at the last.
    if (focused < 0 || focused >= count) return step > 0 ? 0 : count - 1;
    // The % operator keeps the sign of its left side, so count is added before a second %. With 5
    // rows, Previous from row 0 gives -1 % 5 = -1, then 4; Next from row 4 gives 0, then 5 % 5 =
    // 0.
    return ((focused + step) % count + count) % count;
}

TrackNumber parseTrackNumber(std::string_view text, std::uint32_t max) {
    TrackNumber result;
    std::int64_t n = 0;
    if (!tagio::parseDecimal(text, n)) {
        // A run of digits too long for 64 bits is a number out of range;
        // anything else that is not a number gives 0.
        const bool digits =
            !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
        if (!digits) return result;
        // One above max sends the overlong number into the range check below, so twenty nines get
        // the same refusal as 256 does with a max of 255.
        n = std::int64_t(max) + 1;
    }
    // The untouched result means ok with value 0, so zero and negative numbers are accepted as "no
    // track" and not refused.
    if (n <= 0) return result;
    if (n > std::int64_t(max)) {
        result.ok = false;
        result.message = "Track number must be 0 to " + std::to_string(max);
        return result;
    }
    // n is between 1 and max here, and max is itself 32 bits wide, so the cast loses nothing.
    result.value = std::uint32_t(n);
    return result;
}

VendorLines splitVendor(std::string_view vendor) {
    const std::vector<std::size_t> starts = characterStarts(vendor);
    const std::size_t length = starts.size() - 1;
    VendorLines lines;
    if (length <= 24) {
        lines.line1 = std::string(vendor);
        return lines;
    }
    // Positions count characters from 1.
    auto spaceAfter = [&](std::size_t from) -> std::size_t {
        // The argument is a 0-based index but the result is a position counted from 1. Passing a
        // result back in therefore resumes just after that space, and 0 is free to mean that none
        // was found.
        for (std::size_t i = from; i < length; ++i)
            if (vendor[starts[i]] == ' ') return i + 1;
        return 0;
    };
    std::size_t split = spaceAfter(0);
    // Without a space to split at, the first line stays empty and the second takes the first 30
    // characters; the rest is dropped.
    if (split == 0) {
        lines.line2 = std::string(vendor.substr(0, starts[std::min<std::size_t>(30, length)]));
        return lines;
    }
    // Moves on from space to space while the next one is still within character 30. If the first
    // space is already at 30 or beyond, it is kept as the split.
    if (split < 30) {
        for (std::size_t next = spaceAfter(split); next != 0 && next <= 30;
             next = spaceAfter(split))
            split = next;
    }
    // split - 1 is the 0-based index of the space itself, so the first line ends before it and the
    // second starts after it; the space appears on neither line.
    lines.line1 = std::string(vendor.substr(0, starts[split - 1]));
    // The limit keeps the index within starts. When the split is the very last character, both
    // bounds are the end entry and the second line is empty.
    const std::size_t end = std::min(length, split + 30);
    lines.line2 = std::string(vendor.substr(starts[split], starts[end] - starts[split]));
    return lines;
}

std::string oggLengthText(double seconds) {
    // Fractions are cut off, not rounded: 59.9 gives "0:59". Zero, negative and NaN lengths fail
    // the comparison and give "0:00".
    const std::int64_t whole = seconds > 0 ? std::int64_t(seconds) : 0;
    return std::to_string(whole / 60) + ":" + twoDigits(whole % 60);
}

std::string wavDurationText(double seconds) {
    // Rounding comes before the division into minutes and seconds, so 59.6 becomes 60 and reads
    // "01:00", not "00:60". A length of 0.4 rounds to 0 and gives the empty text.
    const std::int64_t n = seconds > 0 ? std::llround(seconds) : 0;
    if (n == 0) return {};
    return twoDigits(n / 60) + ":" + twoDigits(n % 60);
}

std::string groupDigits(std::int64_t value, std::string_view separator) {
    const bool negative = value < 0;
    // The sign is removed in unsigned arithmetic because the lowest 64-bit value has no positive
    // counterpart in the signed type, and negating it there would overflow.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    const std::string digits = std::to_string(magnitude);
    std::string out = negative ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before a digit when the digits left, itself included, are a multiple of
        // three. For 1234567 that is at index 1 (six left) and index 4 (three left); i > 0
        // prevents a leading one in 123456.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

// ---- EditorModel

EditorModel::EditorModel(std::string groupSeparator) : groupSeparator_(std::move(groupSeparator)) {}

std::string EditorModel::missingFile(const std::string& path) {
    return "The file does not exist: " + path;
}
std::string EditorModel::cannotRead(const std::string& path) {
    return "Can not read tag from the file: " + path;
}
std::string EditorModel::cannotSave(const std::string& path) {
    return "Can not save tag to the file: " + path;
}
std::string EditorModel::cannotRemove(const std::string& path) {
    return "Can not remove tag from the file: " + path;
}

// Asks the disk at each call, so a file deleted after the pages were filled is noticed by the next
// save or removal.
bool EditorModel::fileExists() const {
    return exists(path_);
}

bool EditorModel::pageFileThere(std::vector<Message>& out) const {
    // An empty path means no file has been chosen, which is not worth a message; only a chosen
    // file that is gone is reported.
    if (path_.empty()) return false;
    if (!fileExists()) {
        out.push_back({Message::Plain, missingFile(path_)});
        return false;
    }
    return true;
}

namespace {

// A save or removal that ran: written (and the pages filled again when
// refill) with the success text, or the failure text.
EditResult outcome(bool done, bool refill, const std::string& success, const std::string& failure) {
    EditResult result;
    result.written = done;
    // A failed operation does not ask for a refill, so the caller is not told to replace what the
    // user typed.
    result.refill = done && refill;
    result.messages.push_back({Message::Plain, done ? success : failure});
    return result;
}

// For requests stopped before anything is written: both written and refill stay false.
EditResult refused(const std::string& why) {
    EditResult result;
    result.messages.push_back({Message::Plain, why});
    return result;
}

} // namespace

// The extension affects just the plan; the fills, saves and removals go by the path alone and do
// not check that the file type suits them.
RefreshPlan EditorModel::refresh(const std::string& path, const std::string& ext) {
    path_ = path;
    ext_ = ext;
    return refreshPlanFor(ext);
}

Id3v1Page EditorModel::fillId3v1(std::vector<Message>& out) const {
    Id3v1Page page;
    if (!pageFileThere(out)) return page;
    Id3v1Tag tag;
    // A failed Load is an error worth a message, whereas a file that loads without a tag merely
    // shows "No" below.
    if (!tag.Load(path_)) {
        out.push_back({Message::Plain, cannotRead(path_)});
        return page;
    }
    if (!tag.Exists) {
        page.exists = "No";
        return page;
    }
    page.exists = "Yes";
    page.version = tag.Version == 1 ? "1.0" : "1.1";
    page.title = tag.Title;
    page.artist = tag.Artist;
    page.album = tag.Album;
    page.year = tag.Year;
    page.comment = tag.Comment;
    page.track = std::to_string(tag.Track);
    // Item 0 is the blank entry, so genre 0 becomes item 1. A genre number outside the table
    // selects the blank entry; saveId3v1 reverses this mapping.
    page.genreItem = tag.Genre < kGenreCount ? tag.Genre + 1 : 0;
    return page;
}

Id3v2Page EditorModel::fillId3v2(std::vector<Message>& out) const {
    Id3v2Page page;
    if (!pageFileThere(out)) return page;
    Id3v2Tag tag;
    if (!tag.Load(path_)) {
        out.push_back({Message::Plain, cannotRead(path_)});
        return page;
    }
    if (!tag.Exists) {
        page.exists = "No";
        return page;
    }
    page.exists = "Yes";
    page.version = "2." + std::to_string(tag.Version);
    page.size = std::to_string(tag.Size) + " bytes";
    // Track 0 leaves the field blank here, unlike the ID3v1 page, which prints it. Blank text is
    // read as 0 again by parseTrackNumber on a save.
    if (tag.Track != 0) page.track = std::to_string(tag.Track);
    page.title = tag.Title;
    page.artist = tag.Artist;
    page.album = tag.Album;
    page.year = tag.Year;
    page.genre = tag.Genre;
    page.comment = tag.Comment;
    page.composer = tag.Composer;
    page.encoder = tag.Encoder;
    page.copyright = tag.Copyright;
    page.language = tag.Language;
    page.link = tag.Link;
    page.origArtist = tag.OrigArtist;
    return page;
}

OggPage EditorModel::fillOgg(std::vector<Message>& out) const {
    OggPage page;
    // A missing file is reported as by the other pages, and the refresh goes on.
    if (!pageFileThere(out)) return page;
    OggVorbisFile ogg;
    ogg.Load(path_);
    // Validity decides, not the result of Load; an invalid stream leaves the page blank without a
    // message.
    if (!ogg.IsValid()) return page;
    page.length = "Length: " + oggLengthText(ogg.Duration());
    page.averageBitrate = "Average bitrate: " + std::to_string(ogg.Bitrate()) + " kbps";
    page.fileSize = "File size: " + groupDigits(ogg.FileSize, groupSeparator_) + " bytes";
    page.nominalBitrate = "Nominal bitrate: " + std::to_string(ogg.NominalBitrate) + " kbps";
    page.channels = "Channels: " + std::to_string(ogg.Channels);
    page.samplingRate = "Sampling rate: " + std::to_string(ogg.SampleRate) + " Hz";
    page.serial = "Serial number: " + std::to_string(ogg.Serial);
    page.version = "Version: " + std::to_string(ogg.StreamVersion);
    const VendorLines vendor = splitVendor(ogg.Vendor);
    page.vendor1 = vendor.line1;
    page.vendor2 = vendor.line2;
    page.track = std::to_string(ogg.Track);
    page.title = ogg.Title;
    page.artist = ogg.Artist;
    page.album = ogg.Album;
    page.date = ogg.Date;
    page.genre = ogg.Genre;
    page.comment = ogg.Comment;
    return page;
}

WmaPage EditorModel::fillWma(std::vector<Message>& out) const {
    WmaPage page;
    if (path_.empty()) return page;
    WmaFile wma;
    wma.Load(path_);
    // These two lines are made before the existence check, so for a missing file they still
    // appear, with 0 whenever the header is not valid.
    page.samplingRate = "Samplingrate: " + std::to_string(wma.Valid ? wma.SampleRate : 0) + " Hz";
    page.channels = "Channels: " + std::to_string(wma.Valid ? wma.Channels : 0);
    // A missing file gives no attributes and no message.
    if (!fileExists()) return page;
    WmaTagsData data;
    // A failed load adds its message but does not return; the lines below are still built from
    // whatever data holds.
    if (!LoadWmaTags(path_, data)) out.push_back({Message::Error, kWmaLoadFailed});
    page.size = "File Size: " + groupDigits(data.FileSize, groupSeparator_) + " bytes";
    page.length = "Length: " + FormatDurationMs(data.DurationMs, true) + " sec";
    // Integer division drops the remainder: 128639 bits per second shows as 128.
    page.bitrate = "Bitrate: " + std::to_string(data.Bitrate / 1000) + " KBPS";
    page.vbr = data.IsVbr ? "VBR: Yes" : "VBR: No";
    page.version = "WMFSDK Version: " + data.SdkVersion;
    page.artist = data.Author;
    page.title = data.Title;
    page.album = data.AlbumTitle;
    page.genre = data.Genre;
    page.year = data.Year;
    page.track = data.TrackNumber;
    page.encoder = data.EncodedBy;
    page.composer = data.Composer;
    page.copyright = data.Copyright;
    page.url = data.Url;
    page.comments = data.Description;
    page.lyrics = data.Lyrics;
    return page;
}

MusicPage EditorModel::fillMusic() const {
    MusicPage page;
    // Calling an empty std::function would throw, so without a reader the page stays blank. A
    // reader that returns nothing has the same effect, and neither case gives a message.
    if (path_.empty() || !moduleReader_) return page;
    const std::optional<ModuleTexts> texts = moduleReader_(path_);
    if (!texts) return page;
    page.name = texts->name;
    page.message = texts->message;
    // The number comes from the position, so an unnamed instrument still takes its place in the
    // list, as "3 " for the third.
    for (std::size_t i = 0; i < texts->instruments.size(); ++i)
        page.instruments.push_back(std::to_string(i + 1) + " " + texts->instruments[i]);
    for (std::size_t i = 0; i < texts->samples.size(); ++i)
        page.samples.push_back(std::to_string(i + 1) + " " + texts->samples[i]);
    return page;
}

WavPage EditorModel::fillWav(std::vector<Message>& out) const {
    WavPage page;
    if (!pageFileThere(out)) return page;
    WavFile wav;
    if (!wav.Load(path_)) {
        out.push_back({Message::Plain, cannotRead(path_)});
        return page;
    }
    if (!wav.Valid) {
        page.validHeader = "No";
        return page;
    }
    page.validHeader = "Yes";
    page.format = wav.FormatName();
    page.channelMode = wav.ChannelModeName();
    page.sampleRate = std::to_string(wav.SampleRate) + " hz";
    page.bytesPerSecond = std::to_string(wav.BytesPerSecond) + " bytes";
    page.blockAlign = std::to_string(wav.BlockAlign) + " bytes";
    page.bitsPerSample = std::to_string(wav.BitsPerSample) + " bit";
    page.headerSize = std::to_string(wav.HeaderSize) + " bytes";
    page.fileSize = std::to_string(wav.FileSize) + " bytes";
    // Stays blank when the duration rounds to zero seconds, even though the header is valid.
    page.duration = wavDurationText(wav.Duration());
    return page;
}

// ---- saves

EditResult EditorModel::saveId3v1(const Id3v1Edit& edit) const {
    // The track number is checked before the file is touched, so a refused number such as 256
    // leaves the file as it was.
    const TrackNumber track = parseTrackNumber(edit.track, kId3v1TrackMax);
    if (!track.ok) return refused(track.message);
    Id3v1Tag tag;
    // Fields the page does not show (the version) stay as the file has them.
    if (fileExists()) tag.Load(path_);
    tag.setTitle(edit.title);
    tag.setArtist(edit.artist);
    tag.setAlbum(edit.album);
    tag.setYear(edit.year);
    tag.setComment(edit.comment);
    tag.setTrack(std::uint8_t(track.value));
    // Undoes the shift made by fillId3v1: item 18 is stored as genre 17. The blank item and
    // anything out of range become 255, the usual ID3v1 value for no genre.
    tag.setGenre(edit.genreItem <= 0 || edit.genreItem > kGenreCount
                     ? std::uint8_t(255)
                     : std::uint8_t(edit.genreItem - 1));
    // The existence test comes first, so Save is not called for a file that has gone and the
    // failure text is given.
    return outcome(fileExists() && tag.Save(path_), true, kSaved, cannotSave(path_));
}

EditResult EditorModel::saveId3v2(const Id3v2Edit& edit) const {
    const TrackNumber track = parseTrackNumber(edit.track, kId3v2TrackMax);
    if (!track.ok) return refused(track.message);
    Id3v2Tag tag;
    // Loading first lets the tag object start from what the file has, before the setters replace
    // the fields shown on the page.
    if (fileExists()) tag.Load(path_);
    tag.setTitle(edit.title);
    tag.setArtist(edit.artist);
    tag.setAlbum(edit.album);
    tag.setYear(edit.year);
    tag.setGenre(edit.genre);
    tag.setComment(edit.comment);
    tag.setComposer(edit.composer);
    tag.setEncoder(edit.encoder);
    tag.setCopyright(edit.copyright);
    tag.setLanguage(edit.language);
    tag.setLink(edit.link);
    tag.setOrigArtist(edit.origArtist);
    tag.setTrack(std::uint16_t(track.value));
    return outcome(fileExists() && tag.Save(path_), true, kSaved, cannotSave(path_));
}

EditResult EditorModel::saveOgg(const OggEdit& edit) const {
    const TrackNumber track = parseTrackNumber(edit.track, kOggTrackMax);
    if (!track.ok) return refused(track.message);
    OggVorbisFile ogg;
    // The vendor and every other field of the file are kept.
    if (!fileExists() || !ogg.Load(path_)) return refused(cannotSave(path_));
    ogg.Title = edit.title;
    ogg.Artist = edit.artist;
    ogg.Album = edit.album;
    ogg.Date = edit.date;
    ogg.Genre = edit.genre;
    ogg.Comment = edit.comment;
    ogg.Track = std::uint16_t(track.value);
    // No refill is asked for after an Ogg save, while removeOgg does ask for one.
    return outcome(ogg.Save(path_), false, kSaved, cannotSave(path_));
}

EditResult EditorModel::saveWma(const WmaEdit& edit) const {
    EditResult result;
    if (!fileExists()) {
        result.messages.push_back({Message::Error, "The file\n" + path_ + "\ndoes'nt exists!"});
        return result;
    }
    // Starts from empty data without loading the file, so each field comes from the edit and an
    // empty text is passed on as empty. removeWma relies on this. The track is plain text here and
    // has no numeric check.
    WmaTagsData data;
    data.EncodedBy = wmaShortText(edit.encoder);
    data.Genre = wmaShortText(edit.genre);
    data.Author = wmaShortText(edit.artist);
    data.Composer = wmaShortText(edit.composer);
    data.Title = wmaShortText(edit.title);
    data.AlbumTitle = wmaShortText(edit.album);
    data.Year = wmaShortText(edit.year);
    data.TrackNumber = wmaShortText(edit.track);
    data.Url = wmaShortText(edit.url);
    data.Copyright = wmaShortText(edit.copyright);
    // Comments and lyrics are passed on as typed, without wmaShortText, which the other fields go
    // through.
    data.Description = edit.comments;
    data.Lyrics = edit.lyrics;
    // Success sets written but adds no message; the caller learns of it from the flag.
    if (SaveWmaTags(std::filesystem::path(path_), data))
        result.written = true;
    else
        result.messages.push_back({Message::Error, kWmaSaveFailed});
    return result;
}

// ---- removals

EditResult EditorModel::removeId3v1() const {
    return outcome(fileExists() && Id3v1Tag().Strip(path_), true, kRemoved, cannotRemove(path_));
}

EditResult EditorModel::removeId3v2() const {
    return outcome(fileExists() && Id3v2Tag().Strip(path_), true, kRemoved, cannotRemove(path_));
}

EditResult EditorModel::removeOgg() const {
    OggVorbisFile ogg;
    // The order matters: && stops at the first failure, so Strip runs only on a stream that has
    // been loaded.
    const bool done = fileExists() && ogg.Load(path_) && ogg.Strip(path_);
    return outcome(done, true, kRemoved, cannotRemove(path_));
}

EditResult EditorModel::removeWma() const {
    // Tested here so that a missing file gives the removal text and not the error that saveWma has
    // for the same case.
    if (!fileExists()) return refused(cannotRemove(path_));
    // Saving every field empty deletes each attribute the editor writes.
    EditResult result = saveWma(WmaEdit{});
    // If the write failed, the error added by saveWma is already in the list and stands alone.
    if (result.written) result.messages.push_back({Message::Plain, kRemoved});
    // Set whether or not the write worked, unlike in outcome, so the page is filled from what the
    // file then holds.
    result.refill = true;
    return result;
}

} // namespace velmora::tageditor
