#pragma once
// The playlist's rows in play order, the current song, the focused row and the
// selection. Each row holds its file's whole path once: the row text (what
// playing, Remove Bad Files, Go to Folder and Copy File use) is the whole
// path, and the entry's File (what display, search, tag lookups and the
// playlist writers use) is the same path cut to 250 bytes.
//
// Everything runs on the user-interface thread. Bulk changes are wrapped in
// beginUpdate()/endUpdate(); the change listener runs once when the outermost
// update ends (or after each single change outside an update).

#include "common/PlaylistEntry.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::playlist {

class TagSource;

class Playlist {
public:
    // Display formats.
    enum { FormatFullPaths = 0, FormatFileNames = 1, FormatArtistTitle = 2 };

    int count() const { return int(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    bool valid(int index) const { return index >= 0 && index < count(); }
    void reserve(std::size_t n) { rows_.reserve(n); }

    // Appends a row whose text is the path, its entry holding the five values
    // cut to their limits.
    void AddEntry(std::string_view path, std::string_view title, std::uint8_t havetag,
                  std::string_view ext, std::string_view artist);
    // Removes the row at index; nothing when the index is out of range.
    void DeleteEntry(int index);
    // Appends the path with an empty title and artist, Havetag 0 and its
    // lower-case extension; focuses the new row when no row is focused.
    void AddFile(std::string_view path);

    // The row text: the whole path. Empty for an index out of range.
    std::string_view rowText(int index) const;
    std::string_view GetEntryFile(int index) const; // cut to 250 bytes
    std::string_view GetEntryTitle(int index) const;
    std::string_view GetEntryArtist(int index) const;
    std::string_view GetEntryExt(int index) const;
    std::uint8_t GetEntryHavetag(int index) const;
    PlaylistEntry entry(int index) const;

    // Writes artist (cut to 30) and title (cut to 50) and sets Havetag to 1.
    void storeEntryInfo(int index, std::string_view artist, std::string_view title);
    // Works out artist and title of the row when its Havetag is 0; true when
    // something was stored.
    bool ResolveEntryInfo(int index, TagSource& tags);

    // Focused row (the list's item index), -1 for none.
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int index);

    bool isSelected(int index) const { return valid(index) && rows_[index].selected; }
    void setSelected(int index, bool selected);
    void setSelectedRange(int from, int to, bool selected); // inclusive, either order
    int selectedCount() const;
    std::vector<int> selectedRows() const;

    // "Select All", "Select None", "Inverse" and the select state they share.
    void selectAll();
    void selectNone();
    void inverseSelection();
    int selectState() const { return selectState_; }

    // Removes the selected rows; CurrentSong and the focused row become the old
    // focused position, moved back to the last row when it is past the end.
    void RemoveSelected();
    // Removes every row; CurrentSong -1, no focused row.
    void RemoveAll();

    // Exchanges two rows: texts, entries and selection marks.
    void exchangeRows(int a, int b);
    // Dragging over row c: the focused row and row c are exchanged, c becomes
    // focused. Nothing when c is out of range or already focused.
    void dragOver(int c);
    // Drop: a copy of row from is inserted at position to (0..count) and then
    // row from is deleted. Returns the new index of the moved row.
    int dropMove(int from, int to);

    // Uniform shuffle (Fisher-Yates); the current song is followed to its new
    // place (found by its path, without regard to case) and focused.
    void ShuffleList(std::mt19937& rng);

    // The files of the selected rows, last row first, for the clipboard.
    std::vector<std::string> copyFileList() const;

    // Bulk update bracket and the change listener.
    void beginUpdate() { ++updateDepth_; }
    void endUpdate();
    void setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }
    // Moves on every change of what a playlist file holds: rows added,
    // removed or reordered. Selection, focus and the artist and title worked
    // out for drawing (a cache the next add or save writes along) leave it.
    std::uint64_t revision() const { return revision_; }

    int CurrentSong = -1;
    int Format = FormatFileNames;
    bool Counter = true;
    int FadingTime = 0;

private:
    // 72 bytes a row plus the path's own allocation: artist and title share
    // one string, the extension is held inline.
    struct Row {
        std::string path;
        std::string names; // artist, then title
        std::uint8_t artistBytes = 0;
        std::uint8_t extBytes = 0;
        char ext[PlaylistEntry::kExtMaxBytes] = {};
        std::uint8_t havetag = 0;
        bool selected = false;

        std::string_view artist() const { return std::string_view(names).substr(0, artistBytes); }
        std::string_view title() const { return std::string_view(names).substr(artistBytes); }
        std::string_view extension() const { return std::string_view(ext, extBytes); }
        void setNames(std::string_view artistText, std::string_view titleText);
        void setExt(std::string_view text);
    };
    void changed();
    void contentChanged(); // ++revision_, then changed()

    std::vector<Row> rows_;
    int itemIndex_ = -1;
    int selectState_ = 0;
    int updateDepth_ = 0;
    bool pendingChange_ = false;
    std::uint64_t revision_ = 0;
    std::function<void()> listener_;
};

// RAII bracket for beginUpdate()/endUpdate().
class UpdateGuard {
public:
    explicit UpdateGuard(Playlist& list) : list_(list) { list_.beginUpdate(); }
    ~UpdateGuard() { list_.endUpdate(); }
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;

private:
    Playlist& list_;
};

} // namespace velmora::playlist
