#pragma once
// The playlist window: the list lbPlaylist over the core Playlist, the top bar
// ("Playlist", the CPU meter, "Hide"), the bottom bar with the five menu
// buttons, the search box and the counter, the bad-file progress box and the
// size grip. Decisions (what plays next, what a search finds, what a file
// holds) are made by the core classes in src/playlist; this class reads
// controls, calls them and writes controls.
//
// Rows play through the program's player (setPlayer): a double-click or
// Enter asks it to play the row; the player runs the end-of-track timer and
// reads the window's Random and Reversed switches through setOrder.

#include "playlist/EntryInfo.h"
#include "playlist/FolderScan.h"
#include "playlist/Playlist.h"
#include "playlist/ReaderTagSource.h"
#include "ui/ToolWindow.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class PlaylistListBox;
namespace velmora::player {
class Player;
}
namespace audio {
class Engine;
}

class PlaylistWindow : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    // files: the command-line arguments to add at creation.
    PlaylistWindow(const std::filesystem::path& appDir, const velmora::ConfigReader& config,
                   std::vector<std::string> files, QWidget* parent = nullptr);
    ~PlaylistWindow() override;

    void writeConfig(velmora::ConfigValues& values) const;

    velmora::playlist::Playlist& playlist() { return list_; }
    const velmora::playlist::Playlist& playlist() const { return list_; }

    // Saves the list to appDir + "Playlist.vpl" (the close query's first step).
    // False, after telling the user, when the file cannot be written.
    bool savePlaylistAtExit();
    // Why the list kept between runs could not be read at creation (empty if it was).
    const std::string& startupReadProblem() const { return startupReadProblem_; }
    // The list's content revision right after Playlist.vpl was read at
    // creation (before the command line's files): what that file holds.
    std::uint64_t storedRevision() const { return storedRevision_; }

    // The window works out artist and title with its own four tag readers;
    // tracker-module names come from the loader the engine's owner gives.
    void setModuleLoader(velmora::playlist::ReaderTagSource::ModuleLoader loader);
    // The engine the module names and the CPU meter come from (not owned; an
    // initialised engine that outlives the window).
    void setEngine(audio::Engine& engine);
    // Works out the row's artist and title now, if that has not been done
    // (the title display needs them also when the row has not been drawn).
    void resolveEntryInfo(int index);
    // Replaces the readers (tests count what is read).
    void setTagSource(std::unique_ptr<velmora::playlist::TagSource> tags);
    // The audio library's CPU load in percent, read every 200 ms for the meter.
    void setCpuSource(std::function<double()> cpuPercent) { cpuSource_ = std::move(cpuPercent); }
    // The player that plays this window's rows (not owned; it outlives the
    // window). It gets the play-order switches now and whenever they change.
    void setPlayer(velmora::player::Player* player);

    // Operations other windows and the hot keys use.
    void ToggleSearchEngine();
    void AddFile(const QString& path);
    void addSortedPaths(const QStringList& paths, bool inUpdate);
    void addFolder(const QString& folder); // "Add Dir" once a folder is chosen
    void AddFileDialog();                  // "Add File" (also the main window's Ctrl+O)
    void RemoveSelected();
    void RemoveAll();
    void RemoveBadFiles();
    void CopyFile();
    void GotoFolder();
    void ShuffleList();
    // Asks the player to play the row; nothing for an index outside the list.
    void playItem(int index);
    // What the "Open Playlist" and "Save Playlist" dialogs do once confirmed;
    // filterIndex counts from 1 (".vpl", ".pls", ".m3u").
    void openPlaylistChosen(const QString& path);
    void savePlaylistChosen(const QString& typedName, int filterIndex);

    // Draws one row: works out its artist and title, builds its text and paints it.
    void lbPlaylistDrawItem(QPainter& painter, int index, const QRect& rect, int state);
    void updateCounterAndCpu(); // the 200 ms timer

    // Opens the file manager at a file; tests replace it.
    std::function<void(const QString&)> showInFileManager;

    PlaylistListBox* lbPlaylist = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRem = nullptr;
    QPushButton* btnSel = nullptr;
    QPushButton* btnOpts = nullptr;
    QPushButton* btnList = nullptr;
    QLineEdit* SearchEngine = nullptr;
    QLabel* lblCounter = nullptr;
    QProgressBar* CpuMeter = nullptr;
    QMenu* AddMenu = nullptr;
    QMenu* RemMenu = nullptr;
    QMenu* SelMenu = nullptr;
    QMenu* OptsMenu = nullptr;
    QMenu* DisplayMenu = nullptr;
    QMenu* ListMenu = nullptr;
    QMenu* ListPopup = nullptr;
    QAction* AddSub = nullptr;
    QAction* ShowHideCounter = nullptr;
    QAction* RandomPlay = nullptr;
    QAction* ReversedPlay = nullptr;
    QFrame* pnlBadFiles = nullptr;
    QLabel* lblScanTitle = nullptr;
    QLabel* lblScanFile = nullptr;
    QLabel* lblScanPercent = nullptr;
    QProgressBar* pbScan = nullptr;
    QPushButton* btnStop = nullptr;

    // Where a bottom-bar button's menu opens (screen coordinates).
    QPoint menuPosition(QPushButton* button) const;
    bool searchEngineVisible() const { return searchVisible_; }

    static constexpr const char* kSearchHint =
        "Read the help to understand how to use the search engine";

signals:
    void fileIdTagsRequested(); // "File IDTags" with a focused row
    void badFileProgress(int percent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBottomBar();
    void buildMenus();
    void buildBadFileBox();
    void popupMenu(QMenu* menu, QPushButton* button);
    void rowsChanged();
    void setFormat(int format);
    void setSearchEngineVisible(bool visible);
    void searchTextChanged();
    void AddDirDialog();
    void OpenPlaylistDialog();
    void SavePlaylistDialog();
    void FileIDTags();
    velmora::playlist::ScanProgress beginScan();
    void endScan();
    void addQueuedDrops(); // what was dropped while the last scan ran
    void placeCpuMeter();
    void sendOrder(); // the Random and Reversed switches to the player
    void reportReadError(const std::string& error);

    std::filesystem::path appDir_;
    velmora::playlist::Playlist list_;
    std::unique_ptr<velmora::playlist::TagSource> tags_;
    velmora::playlist::ReaderTagSource* readerTags_ = nullptr; // tags_ while it is the readers
    std::function<double()> cpuSource_;
    velmora::player::Player* player_ = nullptr;
    std::mt19937 rng_;
    QTimer* counterTimer_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    bool searchVisible_ = false;
    bool stopFlag_ = false;
    bool busy_ = false; // a scan is running: drops wait in queuedDrops_
    QStringList queuedDrops_;
    QElapsedTimer scanClock_;
    std::string startupReadProblem_;
    std::uint64_t storedRevision_ = 0;
};
