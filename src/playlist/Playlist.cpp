/*
 * Keeps the rows in a vector and refers to the playing and focused ones by plain index, so each
 * edit that adds, removes or moves rows must decide what happens to those indices. Edits to the
 * rows end in contentChanged(), which moves the revision and then notifies; focus and selection
 * edits call changed() alone. Notifications pass through the update depth, so a bracketed bulk
 * edit reaches the listener once. Artist and title arrive later, when ResolveEntryInfo() fills a
 * row still marked as having no tag.
 */
#include "playlist/Playlist.h"

#include "common/TextEncoding.h"
#include "playlist/EntryInfo.h"
#include "playlist/Extensions.h"

#include <algorithm>

namespace velmora::playlist {
namespace {

// Folds only ASCII A to Z; all other bytes, including those of multi-byte UTF-8 characters, must
// match exactly.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

} // namespace

// Artist "ABBA" and title "SOS" are held as "ABBASOS" with artistBytes 4, which is where title()
// starts. The arguments must not view this row's own names, since that string is cleared before
// they are copied.
void Playlist::Row::setNames(std::string_view artistText, std::string_view titleText) {
    const std::string_view a = cutUtf8(artistText, PlaylistEntry::kArtistMaxBytes);
    const std::string_view t = cutUtf8(titleText, PlaylistEntry::kTitleMaxBytes);
    names.clear();
    names.reserve(a.size() + t.size());
    names.append(a).append(t);
    artistBytes = std::uint8_t(a.size());
}

void Playlist::Row::setExt(std::string_view text) {
    const std::string_view e = cutUtf8(text, PlaylistEntry::kExtMaxBytes);
    std::copy(e.begin(), e.end(), ext);
    // The array has no terminator and may keep old bytes past the new end, so extBytes alone says
    // how much of it counts.
    extBytes = std::uint8_t(e.size());
}

void Playlist::changed() {
    if (updateDepth_ > 0) {
        pendingChange_ = true;
        return;
    }
    pendingChange_ = false;
    if (listener_) listener_();
}

void Playlist::contentChanged() {
    ++revision_;
    changed();
}

void Playlist::endUpdate() {
    // A surplus call is ignored at depth 0. Only the call that brings the depth back to 0
    // notifies, and only if something changed meanwhile.
    if (updateDepth_ > 0 && --updateDepth_ == 0 && pendingChange_) changed();
}

void Playlist::AddEntry(std::string_view path, std::string_view title, std::uint8_t havetag,
                        std::string_view ext, std::string_view artist) {
    Row row;
    row.path = std::string(path);
    row.setNames(artist, title);
    row.setExt(ext);
    row.havetag = havetag ? 1 : 0;
    rows_.push_back(std::move(row));
    contentChanged();
}

void Playlist::DeleteEntry(int index) {
    if (!valid(index)) return;
    rows_.erase(rows_.begin() + index);
    // When the last remaining row goes, count() - 1 is -1, which is also the value for no focus.
    if (itemIndex_ >= count()) itemIndex_ = count() - 1;
    contentChanged();
}

void Playlist::AddFile(std::string_view path) {
    AddEntry(path, "", 0, lowerExtension(path), "");
    if (itemIndex_ < 0) itemIndex_ = count() - 1;
}

std::string_view Playlist::rowText(int index) const {
    return valid(index) ? std::string_view(rows_[index].path) : std::string_view();
}

std::string_view Playlist::GetEntryFile(int index) const {
    return cutUtf8(rowText(index), PlaylistEntry::kFileMaxBytes);
}

std::string_view Playlist::GetEntryTitle(int index) const {
    return valid(index) ? rows_[index].title() : std::string_view();
}

std::string_view Playlist::GetEntryArtist(int index) const {
    return valid(index) ? rows_[index].artist() : std::string_view();
}

std::string_view Playlist::GetEntryExt(int index) const {
    return valid(index) ? rows_[index].extension() : std::string_view();
}

std::uint8_t Playlist::GetEntryHavetag(int index) const {
    return valid(index) ? rows_[index].havetag : 0;
}

PlaylistEntry Playlist::entry(int index) const {
    if (!valid(index)) return {};
    const Row& r = rows_[index];
    return PlaylistEntry::make(r.path, r.title(), r.havetag, r.extension(), r.artist());
}

void Playlist::storeEntryInfo(int index, std::string_view artist, std::string_view title) {
    if (!valid(index)) return;
    Row& r = rows_[index];
    r.setNames(artist, title);
    r.havetag = 1;
}

bool Playlist::ResolveEntryInfo(int index, TagSource& tags) {
    if (!valid(index) || rows_[index].havetag) return false;
    const Row& r = rows_[index];
    const auto info = resolveEntryInfo(r.path, r.extension(), tags);
    // Havetag stays 0 here, so a later call tries the file again.
    if (!info) return false;
    storeEntryInfo(index, info->artist, info->title);
    return true;
}

void Playlist::setItemIndex(int index) {
    itemIndex_ = valid(index) ? index : -1;
    changed();
}

void Playlist::setSelected(int index, bool selected) {
    if (!valid(index) || rows_[index].selected == selected) return;
    rows_[index].selected = selected;
    changed();
}

void Playlist::setSelectedRange(int from, int to, bool selected) {
    if (from > to) std::swap(from, to);
    from = std::max(from, 0);
    to = std::min(to, count() - 1);
    for (int i = from; i <= to; ++i)
        rows_[i].selected = selected;
    changed();
}

int Playlist::selectedCount() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.selected; }));
}

std::vector<int> Playlist::selectedRows() const {
    std::vector<int> out;
    for (int i = 0; i < count(); ++i)
        if (rows_[i].selected) out.push_back(i);
    return out;
}

void Playlist::selectAll() {
    for (Row& r : rows_)
        r.selected = true;
    selectState_ = 1;
    changed();
}

void Playlist::selectNone() {
    for (Row& r : rows_)
        r.selected = false;
    selectState_ = 0;
    changed();
}

// Goes by the shared select state, not by each row's mark: after Select All it clears everything,
// otherwise it selects everything.
void Playlist::inverseSelection() {
    if (selectState_ == 1)
        selectNone();
    else
        selectAll();
}

void Playlist::RemoveSelected() {
    int a = itemIndex_;
    {
        UpdateGuard guard(*this);
        if (std::erase_if(rows_, [](const Row& r) { return r.selected; }) > 0) ++revision_;
        changed();
    }
    // With five rows, focus on 4 and two rows removed, the focus becomes 2; with no rows left it
    // becomes -1.
    if (a > count() - 1) a = count() - 1;
    CurrentSong = a;
    setItemIndex(a);
}

void Playlist::RemoveAll() {
    if (!rows_.empty()) ++revision_;
    rows_.clear();
    rows_.shrink_to_fit();
    CurrentSong = -1;
    itemIndex_ = -1;
    changed();
}

void Playlist::exchangeRows(int a, int b) {
    if (!valid(a) || !valid(b) || a == b) return;
    std::swap(rows_[a], rows_[b]);
    contentChanged();
}

void Playlist::dragOver(int c) {
    if (!valid(c) || c == itemIndex_ || !valid(itemIndex_)) return;
    exchangeRows(c, itemIndex_);
    // Focus follows the dragged row, so the next call exchanges it from its new place.
    setItemIndex(c);
}

int Playlist::dropMove(int from, int to) {
    if (!valid(from)) return -1;
    to = std::clamp(to, 0, count());
    if (to == from || to == from + 1) return from; // the row stays where it stands
    Row moved = rows_[from];
    rows_.insert(rows_.begin() + to, std::move(moved));
    // The insertion shifts the original down by one when it lands above it. Moving 3 to 1 erases
    // row 4 and returns 1; moving 1 to 4 erases row 1 and returns 3.
    const int source = to < from ? from + 1 : from;
    rows_.erase(rows_.begin() + source);
    const int result = to < from ? to : to - 1;
    if (itemIndex_ == from) itemIndex_ = result;
    contentChanged();
    return result;
}

void Playlist::ShuffleList(std::mt19937& rng) {
    if (count() < 2) return;
    std::string current;
    const bool hadCurrent = CurrentSong >= 0;
    // Copied, because the swaps below move the path strings between rows and a view would no
    // longer show this song.
    if (hadCurrent) current = std::string(rowText(CurrentSong));
    UpdateGuard guard(*this);
    for (int i = count() - 1; i > 0; --i) {
        // The range includes i, so a row may stay in place; leaving it out would make the shuffle
        // uneven.
        std::uniform_int_distribution<int> pick(0, i);
        std::swap(rows_[i], rows_[pick(rng)]);
    }
    if (hadCurrent) {
        CurrentSong = -1;
        for (int i = 0; i < count(); ++i) {
            // If the same path is listed more than once, the first match becomes the current song.
            if (equalNoCase(rows_[i].path, current)) {
                CurrentSong = i;
                break;
            }
        }
        itemIndex_ = CurrentSong;
    }
    contentChanged();
}

std::vector<std::string> Playlist::copyFileList() const {
    std::vector<std::string> out;
    for (int i = count() - 1; i >= 0; --i)
        if (rows_[i].selected) out.push_back(rows_[i].path);
    return out;
}

} // namespace velmora::playlist
