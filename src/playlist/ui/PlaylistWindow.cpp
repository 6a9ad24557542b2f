/*
 * Shows the playlist window and lets the user edit, search, play, load and save the list. Rows,
 * selection and current song live in list_, whose change listener refreshes the list box. Long
 * jobs run on the interface thread: they set busy_ and pump events so that the Stop button can set
 * stopFlag_, while files dropped meanwhile wait in queuedDrops_. Some settings are held by the
 * checkable menu actions themselves, so the menus must exist before the configuration is applied.
 * Tags are looked up as rows are drawn, not when files are added.
 */
#include "playlist/ui/PlaylistWindow.h"

#include "player/EngineHooks.h"
#include "player/Player.h"
#include "playlist/FolderScan.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/ReaderTagSource.h"
#include "playlist/RowText.h"
#include "playlist/Search.h"
#include "playlist/ui/PlaylistListBox.h"
#include "ui/InterfaceFont.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <cstdio>
#include <filesystem>

using namespace velmora;
namespace pl = velmora::playlist;

namespace {

constexpr int kBottomBarHeight = 32;
// Rows, the search box and the counter: bold 12-pixel text of the interface family.
QFont listTextFont() {
    QFont font = velmora::ui::interfaceFont();
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

const QColor kListBackground(197, 207, 235);
const QColor kSelectedBackground(107, 166, 231);
const QColor kCurrentText(0, 0, 128);
const QColor kCounterText(206, 214, 235);
// The counter's pale text sits on a dark plate, as on the dark skins it was
// made for, so it stays readable on the light bottom bar.
const QColor kCounterPlate(38, 52, 92);
// The CPU meter: a dark trough with a green fill and its load written on it.
const QColor kMeterTrough(24, 28, 40);
const QColor kMeterFill(40, 170, 80);
constexpr int kCpuMeterGap = 8; // between the meter and the "Hide" button

// Titles and filters of the dialogs, in the "Name|pattern;pattern|..." form.
constexpr const char* kAddFileFilter =
    "Playable "
    "Files|*.wav;*.wma;*.aiff;*.aif;*.mp1;*.mp2;*.mp3;*.ogg;*.xm;*.it;*.mod;*.mo3;*.mtm;*.s3m;*."
    "umx;*.mpc;*.mpp;*.mp+;*.flac;*.cda;*.midi;*.mid;*.rmi;*.kar;*.ofr;*.ofs;*.wv;*.spx;*.snd;*."
    "au;*.ape;*.mac;*.m4a;*.ac3;*.tta|Streams|*.wav;*.mp1;*.mp2;*.mp3;*.ogg|Modules|*.xm;*.it;*."
    "mod;*.mo3;*.mtm;*.s3m;*.umx|MusePack|*.mp+;*.mpc;*.mpp|Midis|*.midi;*.mid;*.kar|Aiff(*.aiff)"
    "|*.aiff;*.aif|Wma(*.wma)|*.wma|Flac(*.flac)|*.flac|CD Music(*.cda)|*.cda|OptimFrog|*.ofr;*."
    "ofs|WavePack|*.wv|Speex|*.spx|Sun File|*.snd;*.au|Monkey's|*.mac;*.ape|Aac|*.aac;*.ac3|"
    "Apple Lossless Audio|*.m4a|True Audio File|*.tta";
constexpr const char* kOpenPlaylistFilter =
    "Velmora Playlist(*.vpl)|*.vpl|PLS(*.pls)|*.pls|M3U(*.m3u)|*.m3u";
constexpr const char* kSavePlaylistFilter =
    "Velmora Playlist(*.vpl)|*.vpl|PLS(*.PLS)|*.pls|M3U(*.M3U)|*.m3u";

// "Name|a;b|Other|c" -> {"Name (a b)", "Other (c)"}: Qt takes the patterns
// from the last parentheses, so the names keep their own.
QStringList qtFilters(const QString& filter) {
    // The text is read in pairs of name and patterns, so a name left over at the end is ignored.
    // "PLS(*.pls)|*.pls" becomes "PLS(*.pls) (*.pls)".
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out;
}

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string toUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// The desktop's file manager with the file selected; the folder itself when
// no file manager answers on the session bus. Never through a shell.
void openFileManagerAt(const QString& path) {
    // The D-Bus interface takes URIs rather than paths, and fromLocalFile builds one from the
    // local path.
    const QString uri = QUrl::fromLocalFile(path).toString();
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{uri} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Blocks the interface for up to 3000 ms. An error reply or a timeout is no ReplyMessage,
        // so both go on to xdg-open below.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    // The folder is passed as an argument of its own, so spaces and quotes in it need no escaping.
    QProcess::startDetached("xdg-open", {QFileInfo(path).absolutePath()});
}

} // namespace

// Builds the widgets first, then applies the settings, then loads the saved list and adds the
// command-line files. Each stage uses what the one before it made: the settings go into menu
// actions and the search box, and loading the list notifies the list box through the listener.
PlaylistWindow::PlaylistWindow(const std::filesystem::path& appDir, const ConfigReader& config,
                               std::vector<std::string> files, QWidget* parent)
    : ToolWindow("Playlist", QSize(400, 170), true, parent), appDir_(appDir),
      rng_(std::random_device{}()) {
    setObjectName("Playlist");
    setMinimumSize(320, 154);

    // A replaceable callable, so GotoFolder does not depend on this particular way of opening a
    // file manager.
    showInFileManager = openFileManagerAt;
    auto readers = std::make_unique<pl::ReaderTagSource>();
    // A plain pointer to the object that tags_ owns, kept because setModuleLoader needs the
    // concrete type. It must be cleared whenever tags_ is replaced.
    readerTags_ = readers.get();
    tags_ = std::move(readers);

    lbPlaylist = new PlaylistListBox(list_, body());
    const QFont listFont = listTextFont();
    lbPlaylist->setFont(listFont);
    QPalette pal = lbPlaylist->palette();
    pal.setColor(QPalette::Base, kListBackground);
    pal.setColor(QPalette::Text, Qt::black);
    lbPlaylist->setPalette(pal);
    lbPlaylist->setDrawItem([this](QPainter& p, int index, const QRect& r, int state) {
        lbPlaylistDrawItem(p, index, r, state);
    });
    connect(lbPlaylist, &PlaylistListBox::rowActivated, this, [this](int index) {
        // CurrentSong is set before playing starts, so the activated row is the current one even
        // when no player is attached.
        list_.CurrentSong = index;
        playItem(index);
    });
    connect(lbPlaylist, &PlaylistListBox::deletePressed, this, &PlaylistWindow::RemoveSelected);
    connect(lbPlaylist, &PlaylistListBox::filesDropped, this,
            [this](const QStringList& paths) { addSortedPaths(paths, true); });
    connect(lbPlaylist, &PlaylistListBox::contextMenuAt, this,
            [this](const QPoint& pos) { ListPopup->popup(pos); });
    // Set after lbPlaylist exists, since the listener refreshes it. The destructor removes the
    // listener again.
    list_.setChangeListener([this] { rowsChanged(); });

    CpuMeter = new QProgressBar(titlePanel());
    CpuMeter->setObjectName("CpuMeter");
    // Tenths of a percent, the scale that cpuMeterValue returns; the visible text is set
    // separately with setFormat.
    CpuMeter->setRange(0, 1000);
    CpuMeter->setValue(0);
    CpuMeter->setFixedSize(101, 16);
    CpuMeter->setAlignment(Qt::AlignCenter);
    CpuMeter->setFormat("CPU 0%");
    QPalette meterPalette = CpuMeter->palette();
    meterPalette.setColor(QPalette::Base, kMeterTrough);
    meterPalette.setColor(QPalette::Window, kMeterTrough);
    meterPalette.setColor(QPalette::Highlight, kMeterFill);
    meterPalette.setColor(QPalette::Text, Qt::white);
    meterPalette.setColor(QPalette::WindowText, Qt::white);
    meterPalette.setColor(QPalette::HighlightedText, Qt::white);
    CpuMeter->setPalette(meterPalette);
    CpuMeter->setToolTip("CPU load of the audio engine");
    placeCpuMeter();

    buildBottomBar();
    buildMenus();
    buildBadFileBox();
    addSizeGrip();

    counterTimer_ = new QTimer(this);
    counterTimer_->setObjectName("counterTimer");
    counterTimer_->setInterval(200);
    connect(counterTimer_, &QTimer::timeout, this, &PlaylistWindow::updateCounterAndCpu);
    // It runs only while the window is shown (showEvent): a hidden counter and
    // meter have nothing to show, and the timer would wake the program five
    // times a second for nothing.

    // Settings, in the order they are read.
    AddSub->setChecked(config.boolean(ConfigKey::PlaylistAddSubFolder));
    RandomPlay->setChecked(config.boolean(ConfigKey::PlaylistRandom));
    ReversedPlay->setChecked(config.boolean(ConfigKey::PlaylistReverse));
    list_.Counter = config.boolean(ConfigKey::PlaylistCounter);
    // The action's slot is tied to triggered, which setChecked does not emit, so the constructor
    // sets list_.Counter itself and then matches the check mark to it.
    ShowHideCounter->setChecked(list_.Counter);
    // Must be set before the saved list is read, because ReadPlaylistFile keeps the CurrentSong it
    // finds.
    list_.CurrentSong = config.integer(ConfigKey::PlaylistCurrentSong);
    list_.Format = config.integer(ConfigKey::PlaylistFormat);
    setSearchEngineVisible(config.boolean(ConfigKey::PlaylistShowSearchEngine));
    readPlace(config, {ConfigKey::PlaylistVisible, ConfigKey::PlaylistTop, ConfigKey::PlaylistLeft,
                       ConfigKey::PlaylistWidth, ConfigKey::PlaylistHeight});

    // The list kept between runs, then the command-line files.
    const std::filesystem::path saved = appDir_ / "Playlist.vpl";
    std::error_code ec;
    // No saved file is the normal state of a first run and is not recorded as a problem.
    if (std::filesystem::exists(saved, ec)) {
        std::string error;
        // Shown by the program with the other start-up read problems, once the
        // splash is gone; the list starts empty.
        if (pl::ReadPlaylistFile(list_, saved, &error) == pl::PlaylistIoResult::Failed)
            startupReadProblem_ = error;
    }
    // A remembered song number means nothing without rows, so it is reset to "none".
    if (list_.empty()) list_.CurrentSong = -1;
    list_.setItemIndex(list_.CurrentSong);
    // Taken before the command-line files are added, so it marks the list as it came from the
    // disk.
    storedRevision_ = list_.revision();
    QStringList arguments;
    for (const std::string& f : files)
        arguments << QString::fromStdString(f);
    // Runs without one surrounding update, unlike dropped files, which are added with true.
    addSortedPaths(arguments, false);
    updateCounterAndCpu();
}

// The listener captures this window. Removing it first keeps list_ from calling back into a window
// that is being torn down.
PlaylistWindow::~PlaylistWindow() {
    list_.setChangeListener({});
}

void PlaylistWindow::buildBottomBar() {
    bottomBar_ = new QWidget(body());
    bottomBar_->setObjectName("bottomBar");
    const auto makeButton = [this](const char* name, const char* text, const char* hint, int i) {
        auto* b = new QPushButton(text, bottomBar_);
        b->setObjectName(name);
        b->setToolTip(hint);
        // Buttons are 33 wide at a step of 35, so they start at 4, 39, 74, 109 and 144.
        // resizeEvent uses the same step to place the search box after them.
        b->setGeometry(4 + i * 35, 5, 33, 21);
        // Without focus on click, the buttons leave the keyboard with the list or the search box.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    btnAdd = makeButton("btnAdd", "Add", "Add", 0);
    btnRem = makeButton("btnRem", "Rem", "Remove", 1);
    btnSel = makeButton("btnSel", "Sel", "Select", 2);
    btnOpts = makeButton("btnOpts", "Opts", "Options", 3);
    btnList = makeButton("btnList", "List", "List", 4);

    SearchEngine = new QLineEdit(bottomBar_);
    SearchEngine->setObjectName("SearchEngine");
    SearchEngine->setMaxLength(128);
    SearchEngine->setToolTip(kSearchHint);
    const QFont boxFont = listTextFont();
    SearchEngine->setFont(boxFont);
    QPalette boxPalette = SearchEngine->palette();
    boxPalette.setColor(QPalette::Base, kListBackground);
    boxPalette.setColor(QPalette::Text, Qt::black);
    SearchEngine->setPalette(boxPalette);
    // Set before textChanged is connected below; otherwise the hint itself would be run as a
    // search.
    SearchEngine->setText(kSearchHint);
    SearchEngine->setCursorPosition(0);
    // Sends the box's mouse and key events through eventFilter, which handles the arrow keys and
    // the click on the hint.
    SearchEngine->installEventFilter(this);
    connect(SearchEngine, &QLineEdit::textChanged, this, &PlaylistWindow::searchTextChanged);

    lblCounter = new QLabel("00000 of 00000", bottomBar_);
    lblCounter->setObjectName("lblCounter");
    lblCounter->setAlignment(Qt::AlignCenter);
    const QFont counterFont = listTextFont();
    lblCounter->setFont(counterFont);
    QPalette counterPalette = lblCounter->palette();
    counterPalette.setColor(QPalette::WindowText, kCounterText);
    counterPalette.setColor(QPalette::Window, kCounterPlate);
    lblCounter->setPalette(counterPalette);
    lblCounter->setAutoFillBackground(true);
}

void PlaylistWindow::buildMenus() {
    // Adds an action, names it and ties its slot to triggered, which a user's choice emits but
    // setChecked does not. The returned pointer is kept only for actions whose check state is read
    // or set elsewhere.
    const auto item = [this](QMenu* menu, const char* name, const char* text, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    AddMenu = new QMenu(this);
    AddMenu->setObjectName("AddMenu");
    item(AddMenu, "AddFile1", "Add File", [this] { AddFileDialog(); });
    item(AddMenu, "AddDir1", "Add Dir", [this] { AddDirDialog(); });
    AddMenu->addSeparator();
    // The empty slot is enough: the check mark itself is the setting, and the scans read it when
    // they start.
    AddSub = item(AddMenu, "AddSub", "AddSub", [] {});
    AddSub->setCheckable(true);

    RemMenu = new QMenu(this);
    RemMenu->setObjectName("RemMenu");
    item(RemMenu, "RemoveBadFiles1", "Remove Bad Files", [this] { RemoveBadFiles(); });
    item(RemMenu, "RemoveSelected1", "Remove Selected", [this] { RemoveSelected(); });
    item(RemMenu, "RemoveAll1", "Remove All", [this] { RemoveAll(); });

    SelMenu = new QMenu(this);
    SelMenu->setObjectName("SelMenu");
    item(SelMenu, "SelectAll1", "Select All", [this] { list_.selectAll(); });
    item(SelMenu, "SelectNone1", "Select None", [this] { list_.selectNone(); });
    item(SelMenu, "Inverse1", "Inverse", [this] { list_.inverseSelection(); });

    OptsMenu = new QMenu(this);
    OptsMenu->setObjectName("OptsMenu");
    DisplayMenu = OptsMenu->addMenu("Display Option");
    DisplayMenu->setObjectName("DisplayOption1");
    ShowHideCounter = item(DisplayMenu, "ShowHideCounter1", "Show/Hide Counter", [this] {
        // For a checkable action the state has already flipped when triggered is emitted, so
        // isChecked gives the new value.
        list_.Counter = ShowHideCounter->isChecked();
        lbPlaylist->viewport()->update();
    });
    ShowHideCounter->setCheckable(true);
    item(DisplayMenu, "ShowFullPaths1", "Show Full Paths", [this] { setFormat(0); });
    item(DisplayMenu, "ShowFilenames1", "Show Filenames", [this] { setFormat(1); });
    item(DisplayMenu, "ShowArtistTitle1", "Show Artist + Title", [this] { setFormat(2); });
    QAction* search = item(OptsMenu, "SearchPlaylist1", "Search Playlist",
                           [this] { setSearchEngineVisible(!searchVisible_); });
    search->setToolTip("Search");
    ReversedPlay = item(OptsMenu, "ReversedPlay1", "Reversed Play", [] {});
    ReversedPlay->setCheckable(true);
    // Connected to toggled rather than triggered, so a change made by setChecked reaches the
    // player as well. RandomPlay below works the same way.
    connect(ReversedPlay, &QAction::toggled, this, [this] { sendOrder(); });
    RandomPlay = item(OptsMenu, "RandomPlay1", "Random Play", [] {});
    RandomPlay->setCheckable(true);
    connect(RandomPlay, &QAction::toggled, this, [this] { sendOrder(); });
    item(OptsMenu, "ShuffleList1", "Shuffle List", [this] { ShuffleList(); });
    item(OptsMenu, "FileIDTags1", "File IDTags", [this] { FileIDTags(); });

    ListMenu = new QMenu(this);
    ListMenu->setObjectName("ListMenu");
    item(ListMenu, "NewPlaylist1", "New Playlist", [this] { RemoveAll(); });
    item(ListMenu, "OpenPlaylist1", "Open Playlist", [this] { OpenPlaylistDialog(); });
    item(ListMenu, "SavePlaylist1", "Save Playlist", [this] { SavePlaylistDialog(); });

    ListPopup = new QMenu(this);
    ListPopup->setObjectName("ListPopup");
    item(ListPopup, "FileIDTags2", "File IDTags", [this] { FileIDTags(); });
    item(ListPopup, "CopyFile1", "Copy File", [this] { CopyFile(); });
    item(ListPopup, "GotoFolder1", "Go to Folder", [this] { GotoFolder(); });
    ListPopup->addSeparator();
    item(ListPopup, "EraseSelected1", "Erase Selected", [this] { RemoveSelected(); });
    item(ListPopup, "EraseAll1", "Erase  All", [this] { RemoveAll(); });
    ListPopup->addSeparator();

    connect(btnAdd, &QPushButton::clicked, this, [this] { popupMenu(AddMenu, btnAdd); });
    connect(btnRem, &QPushButton::clicked, this, [this] { popupMenu(RemMenu, btnRem); });
    connect(btnSel, &QPushButton::clicked, this, [this] { popupMenu(SelMenu, btnSel); });
    connect(btnOpts, &QPushButton::clicked, this, [this] { popupMenu(OptsMenu, btnOpts); });
    connect(btnList, &QPushButton::clicked, this, [this] { popupMenu(ListMenu, btnList); });
}

void PlaylistWindow::buildBadFileBox() {
    // A child of the window itself rather than of body(), and raised when shown, so it lies over
    // the list. Adding files and RemoveBadFiles share this one box.
    pnlBadFiles = new QFrame(this);
    pnlBadFiles->setObjectName("pnlBadFiles");
    pnlBadFiles->setFrameShape(QFrame::Box);
    pnlBadFiles->setAutoFillBackground(true);
    pnlBadFiles->setFixedSize(217, 81);
    lblScanTitle = new QLabel("Scanning Bad Files", pnlBadFiles);
    lblScanTitle->setGeometry(8, 4, 201, 14);
    QFont bold = lblScanTitle->font();
    bold.setBold(true);
    lblScanTitle->setFont(bold);
    lblScanFile = new QLabel("File", pnlBadFiles);
    lblScanFile->setObjectName("lblScanFile");
    lblScanFile->setGeometry(8, 20, 201, 14);
    lblScanPercent = new QLabel("0%", pnlBadFiles);
    lblScanPercent->setObjectName("lblScanPercent");
    lblScanPercent->setGeometry(8, 36, 60, 14);
    pbScan = new QProgressBar(pnlBadFiles);
    pbScan->setObjectName("pbScan");
    pbScan->setGeometry(15, 52, 187, 9);
    pbScan->setRange(0, 100);
    pbScan->setTextVisible(false);
    btnStop = new QPushButton("&Stop", pnlBadFiles);
    btnStop->setObjectName("btnStop");
    btnStop->setGeometry(76, 62, 65, 17);
    // Only sets a flag. The running job sees it because it calls processEvents, which is also what
    // delivers this click.
    connect(btnStop, &QPushButton::clicked, this, [this] { stopFlag_ = true; });
    pnlBadFiles->hide();
}

void PlaylistWindow::resizeEvent(QResizeEvent* event) {
    ToolWindow::resizeEvent(event);
    const int bodyHeight = body()->height();
    // The list shows whole rows only.
    const int listHeight = std::max(0, bodyHeight - kBottomBarHeight) /
                           PlaylistListBox::kRowHeight * PlaylistListBox::kRowHeight;
    // For a body 170 high, 138 pixels remain above the bar, and 138 / 13 * 13 gives 130, or ten
    // whole rows. The 8 pixels left over stay empty between list and bar.
    lbPlaylist->setGeometry(0, 0, body()->width(), listHeight);
    bottomBar_->setGeometry(0, bodyHeight - kBottomBarHeight, body()->width(), kBottomBarHeight);
    const int counterWidth = 104;
    const int counterLeft = bottomBar_->width() - counterWidth - 18;
    lblCounter->setGeometry(counterLeft, 5, counterWidth, 21);
    // The first x after the five buttons, 4 + 175 + 2 = 181. In a bar 400 wide the counter starts
    // at 400 - 104 - 18 = 278, which leaves the box 278 - 181 - 4 = 93 pixels.
    const int searchLeft = 4 + 5 * 35 + 2;
    SearchEngine->setGeometry(searchLeft, 5, std::max(40, counterLeft - searchLeft - 4), 21);
    placeCpuMeter();
    lbPlaylist->viewport()->update();
}

// Left of the "Hide" button. Worked out from the window's width: the title
// panel places its button only when it gets its own resize event, which
// comes after this window's when the window is first shown.
void PlaylistWindow::placeCpuMeter() {
    const QToolButton* hide = titlePanel()->hideButton();
    // Without a button the meter is placed from the window's right edge instead.
    const int hideLeft = width() - (hide ? hide->width() + 4 : 0);
    CpuMeter->move(hideLeft - kCpuMeterGap - CpuMeter->width(),
                   (velmora::ui::TitlePanel::kHeight - CpuMeter->height()) / 2);
}

QPoint PlaylistWindow::menuPosition(QPushButton* button) const {
    // Distance of the menu's top from the window's bottom edge, so the menu opens upward over the
    // list rather than below the bar. In a window 170 high the Opts menu starts at y = 4. The x
    // follows the button's left edge.
    const int offset = button == btnAdd ? 102 : button == btnOpts ? 166 : 100;
    const QPoint left = button->mapTo(this, QPoint(0, 0));
    return mapToGlobal(QPoint(left.x(), height() - offset));
}

void PlaylistWindow::popupMenu(QMenu* menu, QPushButton* button) {
    menu->popup(menuPosition(button));
}

void PlaylistWindow::rowsChanged() {
    if (lbPlaylist) lbPlaylist->rowsChanged();
}

void PlaylistWindow::setFormat(int format) {
    // Format decides how rowDisplayText builds each row's text; the rows themselves do not change,
    // so a repaint is enough.
    list_.Format = format;
    lbPlaylist->viewport()->update();
}

// Connects the engine in two places: loading modules for their names and reading the CPU load. The
// load callback keeps a reference, so the engine must outlive its use by this window's timer.
void PlaylistWindow::setEngine(audio::Engine& engine) {
    setModuleLoader(velmora::player::engineModuleLoader(engine));
    setCpuSource([&engine] { return velmora::player::engineCpuPercent(engine); });
}

void PlaylistWindow::setModuleLoader(pl::ReaderTagSource::ModuleLoader loader) {
    // Does nothing once setTagSource has put another source in place, as there is then no
    // ReaderTagSource to receive the loader.
    if (readerTags_) readerTags_->setModuleLoader(std::move(loader));
}

void PlaylistWindow::setTagSource(std::unique_ptr<pl::TagSource> tags) {
    // Cleared before the assignment below destroys the old source, which would leave this pointer
    // dangling.
    readerTags_ = nullptr;
    tags_ = std::move(tags);
    lbPlaylist->viewport()->update();
}

// Writes back the settings that the constructor reads. Check marks are taken from their actions,
// while the counter, format and song number come from list_, which holds the working values.
void PlaylistWindow::writeConfig(ConfigValues& values) const {
    writePlace(values);
    values.setBool(ConfigKey::PlaylistAddSubFolder, AddSub->isChecked());
    values.setBool(ConfigKey::PlaylistRandom, RandomPlay->isChecked());
    values.setBool(ConfigKey::PlaylistReverse, ReversedPlay->isChecked());
    values.setBool(ConfigKey::PlaylistCounter, list_.Counter);
    values.setInteger(ConfigKey::PlaylistCurrentSong, list_.CurrentSong);
    values.setInteger(ConfigKey::PlaylistFormat, list_.Format);
    values.setBool(ConfigKey::PlaylistShowSearchEngine, searchVisible_);
}

// Returns true only when the file was written. A failed write is also shown to the user, whereas a
// list held back because of the start-up problem is reported on stderr alone.
bool PlaylistWindow::savePlaylistAtExit() {
    // A playlist file that could not be read at start-up may still hold the
    // user's list (a passing I/O error): it is left as it is.
    if (!startupReadProblem_.empty()) {
        std::fprintf(stderr, "velmora: Playlist.vpl left unchanged: %s\n",
                     startupReadProblem_.c_str());
        return false;
    }
    std::string error;
    // ReadPlaylistFile gives a text with each Failed result when asked for one, so the emptiness
    // test above is a reliable sign of a failed start-up read.
    if (pl::WritePlaylistFile(list_, appDir_ / "Playlist.vpl", &error) == pl::PlaylistIoResult::Ok)
        return true;
    ui::showMessage(QMessageBox::Information, QString::fromStdString(error), this);
    return false;
}

// --- drawing ------------------------------------------------------------------

void PlaylistWindow::resolveEntryInfo(int index) {
    if (tags_) list_.ResolveEntryInfo(index, *tags_);
}

void PlaylistWindow::lbPlaylistDrawItem(QPainter& painter, int index, const QRect& rect,
                                        int state) {
    // Must come before the text is built, since rowDisplayText shows the artist and title stored
    // in the entry. Doing it here limits the tag reading to rows that are painted.
    resolveEntryInfo(index);
    const QFontMetrics metrics(lbPlaylist->font());
    const std::string text =
        pl::rowDisplayText(list_, index, rect.width() - 20, [&](std::string_view t) {
            // Measured with the font used for drawing, so a path shortened by rowDisplayText
            // really fits the width it was given.
            return metrics.horizontalAdvance(fromUtf8(t));
        });
    // The cases below override one another in order: plain, selected, current song, then selected
    // and focused. A row that is all of these at once is drawn in black on the selection colour.
    QColor foreground = Qt::black;
    QColor background = kListBackground;
    const bool selected = state & PlaylistListBox::Selected;
    if (selected) {
        foreground = Qt::white;
        background = kSelectedBackground;
    }
    if (index == list_.CurrentSong) {
        foreground = kCurrentText;
        background = kSelectedBackground;
    }
    if (selected && (state & PlaylistListBox::Focused)) foreground = Qt::black;
    painter.fillRect(rect, background);
    painter.setFont(lbPlaylist->font());
    painter.setPen(foreground);
    const bool rightToLeft = lbPlaylist->layoutDirection() == Qt::RightToLeft;
    // Two pixels of space on the side where the text begins, which is the right one in a
    // right-to-left layout.
    const QRect textRect = rightToLeft ? rect.adjusted(0, 0, -2, 0) : rect.adjusted(2, 0, 0, 0);
    painter.drawText(textRect,
                     Qt::TextSingleLine | Qt::AlignTop |
                         (rightToLeft ? Qt::AlignRight : Qt::AlignLeft),
                     fromUtf8(text));
}

void PlaylistWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // Updates at once, because the timer first fires 200 ms after it is started and old values
    // would show until then.
    updateCounterAndCpu();
    counterTimer_->start();
}

void PlaylistWindow::hideEvent(QHideEvent* event) {
    ToolWindow::hideEvent(event);
    counterTimer_->stop();
}

void PlaylistWindow::updateCounterAndCpu() {
    lblCounter->setText(QString::fromStdString(pl::counterText(list_.itemIndex(), list_.count())));
    if (cpuSource_) {
        const double load = cpuSource_();
        // The bar is held within its range, but the text shows the load as measured, only not
        // below zero. A load of 12.34 reads "CPU 12.3%".
        CpuMeter->setValue(std::clamp(pl::cpuMeterValue(load), 0, 1000));
        CpuMeter->setFormat(QString("CPU %1%").arg(std::max(0.0, load), 0, 'f', 1));
    }
}

// --- playing ------------------------------------------------------------------

void PlaylistWindow::setPlayer(player::Player* player) {
    player_ = player;
    // The check marks may have been set before any player was attached, so the new player is told
    // the order straight away.
    sendOrder();
}

void PlaylistWindow::sendOrder() {
    if (player_) player_->setOrder(RandomPlay->isChecked(), ReversedPlay->isChecked());
}

void PlaylistWindow::playItem(int index) {
    if (player_) player_->playRow(index); // it refuses rows outside the list
}

void PlaylistWindow::ShuffleList() {
    // Uses the window's one generator, seeded at construction, so repeated shuffles continue the
    // same random sequence instead of restarting it.
    list_.ShuffleList(rng_);
    lbPlaylist->viewport()->update();
}

// --- adding -------------------------------------------------------------------

void PlaylistWindow::AddFile(const QString& path) {
    list_.AddFile(toUtf8(path));
}

void PlaylistWindow::reportReadError(const std::string& error) {
    if (!error.empty())
        ui::showMessage(QMessageBox::Information, QString::fromStdString(error), this);
}

// Marks the window as busy and returns the callback that the folder scan calls as it goes. Each
// call lets events through, so the window stays alive and Stop works, and returns false once the
// scan should end. Since events can start other actions, the adding methods test busy_ first. A
// call to endScan must follow.
pl::ScanProgress PlaylistWindow::beginScan() {
    busy_ = true;
    stopFlag_ = false;
    scanClock_.start();
    return [this] {
        // Big folders: after half a second a box with "&Stop" shows up.
        if (!pnlBadFiles->isVisible() && scanClock_.elapsed() > 500) {
            lblScanTitle->setText("Adding Files");
            lblScanFile->setText(QString());
            lblScanPercent->setText(QString());
            // Centred on the window's width and on the list's height, then moved 25 pixels down.
            pnlBadFiles->move(width() / 2 - pnlBadFiles->width() / 2,
                              lbPlaylist->height() / 2 - pnlBadFiles->height() / 2 + 25);
            pnlBadFiles->show();
            pnlBadFiles->raise();
        }
        // Runs slots in the middle of the scan: a drop handled here finds busy_ set and is queued.
        QApplication::processEvents();
        return !stopFlag_;
    };
}

void PlaylistWindow::endScan() {
    pnlBadFiles->hide();
    // RemoveBadFiles shows the same box without setting a title, so the text changed by
    // beginScan's callback must be put back here.
    lblScanTitle->setText("Scanning Bad Files");
    // Has to be cleared before addQueuedDrops is called, which returns at once while busy_ is set.
    busy_ = false;
    rowsChanged();
}

// Adds files and folders through addSortedPath, reporting an error for each path that gives one
// and then going on with the next. With inUpdate the rows are added inside a single update of
// list_.
void PlaylistWindow::addSortedPaths(const QStringList& paths, bool inUpdate) {
    if (busy_) {
        // Dropped while a scan runs: added once it has ended.
        queuedDrops_ << paths;
        return;
    }
    const pl::ScanProgress progress = beginScan();
    {
        std::optional<pl::UpdateGuard> guard;
        // The optional guard lives in this inner block, so the update is closed before endScan
        // refreshes the rows.
        if (inUpdate) guard.emplace(list_);
        for (const QString& path : paths) {
            std::string error;
            pl::addSortedPath(list_, toUtf8(path), AddSub->isChecked(), progress, &error);
            reportReadError(error);
            // Stop ends the whole batch, not only the folder being scanned. Files that were queued
            // meanwhile are a separate batch and are still added.
            if (stopFlag_) break;
        }
    }
    endScan();
    // Comes after endScan, when a new scan may begin.
    addQueuedDrops();
}

void PlaylistWindow::addQueuedDrops() {
    if (busy_ || queuedDrops_.isEmpty()) return;
    QStringList paths;
    // The queue is emptied before the call, which itself ends in addQueuedDrops. The chain
    // therefore stops as soon as a round finishes with nothing new dropped.
    paths.swap(queuedDrops_);
    addSortedPaths(paths, true);
}

void PlaylistWindow::AddFileDialog() {
    const QStringList filters = qtFilters(kAddFileFilter);
    QString selected = filters.first();
    const QStringList files =
        QFileDialog::getOpenFileNames(this, "Open.", QString(), filters.join(";;"), &selected);
    // A cancelled dialog gives an empty list, so nothing is added.
    for (const QString& f : files)
        AddFile(f);
}

void PlaylistWindow::AddDirDialog() {
    const QString folder = QFileDialog::getExistingDirectory(this, "Choose a folder with music.",
                                                             QDir::home().filePath("Desktop"));
    if (!folder.isEmpty()) addFolder(folder);
}

void PlaylistWindow::addFolder(const QString& folder) {
    // The chosen folder is scanned whatever its name (a dot in it included).
    if (busy_) return;
    // The same frame as in addSortedPaths: begin, add inside an update, end, then take up the
    // queued drops. A folder chosen while another job runs is not queued but ignored.
    const pl::ScanProgress progress = beginScan();
    {
        pl::UpdateGuard guard(list_);
        pl::scanFolderTree(
            toUtf8(folder), AddSub->isChecked(),
            [this](const std::string& file) {
                list_.AddFile(file);
                // True asks the scan to go on; stopping is left to the progress callback.
                return true;
            },
            progress);
    }
    endScan();
    addQueuedDrops();
}

// --- playlist files -----------------------------------------------------------

void PlaylistWindow::OpenPlaylistDialog() {
    QFileDialog dialog(this, "Open Playlist");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(qtFilters(kOpenPlaylistFilter));
    dialog.selectFile("MyPlaylist");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    openPlaylistChosen(dialog.selectedFiles().first());
}

// Replaces the current list. ReadPlaylistFile empties it before reading, so a failed read leaves
// an empty list along with the message.
void PlaylistWindow::openPlaylistChosen(const QString& path) {
    std::string error;
    if (pl::ReadPlaylistFile(list_, toUtf8(path), &error) == pl::PlaylistIoResult::Failed)
        reportReadError(error);
    lbPlaylist->viewport()->update();
}

void PlaylistWindow::SavePlaylistDialog() {
    QFileDialog dialog(this, "Save Playlist");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = qtFilters(kSavePlaylistFilter);
    dialog.setNameFilters(filters);
    dialog.selectFile("MyPlaylist");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // Turned into a number from 1 to 3. If the chosen filter is not found, indexOf gives -1 and
    // the result is 0, which savePlaylistChosen treats as the first format.
    savePlaylistChosen(dialog.selectedFiles().first(),
                       int(filters.indexOf(dialog.selectedNameFilter())) + 1);
}

void PlaylistWindow::savePlaylistChosen(const QString& typedName, int filterIndex) {
    // Must stay in the order of kSavePlaylistFilter, because filterIndex counts the filters of
    // that text from 1.
    static const char* const kExtensions[] = {".vpl", ".pls", ".m3u"};
    if (filterIndex < 1 || filterIndex > 3) filterIndex = 1;
    // The filter's extension is always appended, even after one typed by hand.
    const QString path = typedName + kExtensions[filterIndex - 1];
    std::string error;
    // The path ends in one of the three known extensions here, so "mix.m3u" saved with the first
    // filter becomes "mix.m3u.vpl" and is written in that format.
    if (pl::WritePlaylistFile(list_, toUtf8(path), &error) == pl::PlaylistIoResult::Failed)
        ui::showMessage(QMessageBox::Information, QString::fromStdString(error), this);
}

// --- tools --------------------------------------------------------------------

void PlaylistWindow::RemoveSelected() {
    list_.RemoveSelected();
}

void PlaylistWindow::RemoveAll() {
    list_.RemoveAll();
}

// Removes the rows whose file does not exist, apart from the current song. It works from the last
// row to the first and lets events through at each row, so the user can stop it and rows already
// removed stay removed. It sets busy_ itself instead of calling beginScan, because its box is
// shown at once with a percentage.
void PlaylistWindow::RemoveBadFiles() {
    if (busy_) return;
    busy_ = true;
    QPalette barPalette = pbScan->palette();
    barPalette.setColor(QPalette::Highlight, QColor(0, 255, 255));
    pbScan->setPalette(barPalette);
    stopFlag_ = false;
    const int listHeight = lbPlaylist->height(), listWidth = lbPlaylist->width();
    pnlBadFiles->move(
        int(std::lround(listWidth / 2.0)) - int(std::lround(pnlBadFiles->width() / 2.0)),
        int(std::lround(listHeight / 2.0)) - int(std::lround(pnlBadFiles->height() / 2.0)) + 25);
    lblScanFile->setText("File");
    lblScanPercent->setText("0%");
    pbScan->setValue(0);
    pnlBadFiles->show();
    pnlBadFiles->raise();
    try {
        // Inside the try block, so the update is closed both after a normal end and after an
        // exception, before the rows are refreshed.
        pl::UpdateGuard guard(list_);
        const QFontMetrics metrics(lblScanFile->font());
        // Going backwards means that deleting row i moves only rows that were already checked.
        for (int i = list_.count() - 1; i >= 0; --i) {
            if (i >= list_.count()) continue; // rows removed while events ran
            lblScanFile->setText(fromUtf8(pl::pathEllipsis(
                list_.rowText(i), lblScanFile->width() - 4,
                [&](std::string_view t) { return metrics.horizontalAdvance(fromUtf8(t)); })));
            // Rises as i falls: with 200 rows, row 199 gives 100 - 99 = 1 and row 0 gives 100. The
            // 64-bit product keeps i * 100 from overflowing in a very long list. The check above
            // ensures that the count is not zero.
            const int p = 100 - int(std::int64_t(i) * 100 / list_.count());
            lblScanPercent->setText(QString::number(p) + "%");
            pbScan->setValue(p);
            emit badFileProgress(p);
            QApplication::processEvents();
            // Tested right after the events ran, so a click on Stop takes effect before this row
            // can be deleted.
            if (stopFlag_) break;
            // With an error code passed in, exists reports trouble by its result instead of
            // throwing and ending the scan.
            std::error_code ec;
            if (i != list_.CurrentSong &&
                !std::filesystem::exists(std::string(list_.rowText(i)), ec))
                list_.DeleteEntry(i);
        }
    } catch (...) {
        // Any error ends the scan; the list stays usable.
    }
    pnlBadFiles->hide();
    busy_ = false;
    rowsChanged();
    // Files dropped during the check were held back by busy_ and are added now.
    addQueuedDrops();
}

void PlaylistWindow::CopyFile() {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    // Builds "copy" followed by one encoded URL per line, the form GNOME's file manager uses to
    // tell a copy from a cut. The plain URL list serves other programs.
    QByteArray gnome = "copy";
    for (const std::string& file : list_.copyFileList()) {
        const QUrl url = QUrl::fromLocalFile(fromUtf8(file));
        urls << url;
        gnome += "\n" + url.toEncoded();
    }
    mime->setUrls(urls);
    mime->setData("x-special/gnome-copied-files", gnome);
    // The clipboard takes ownership of mime, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
}

void PlaylistWindow::GotoFolder() {
    const int focused = list_.itemIndex();
    // With no focused row there is no path to show.
    if (focused < 0) return;
    showInFileManager(fromUtf8(list_.rowText(focused)));
}

void PlaylistWindow::FileIDTags() {
    // Only asks for the tag window by signal; opening it is up to whoever is connected.
    if (list_.itemIndex() >= 0) emit fileIdTagsRequested();
}

// --- search -------------------------------------------------------------------

void PlaylistWindow::setSearchEngineVisible(bool visible) {
    // The wish is kept in its own flag because isVisible would also be false while the whole
    // window is hidden, and writeConfig would then save the wrong setting.
    searchVisible_ = visible;
    SearchEngine->setVisible(visible);
}

void PlaylistWindow::ToggleSearchEngine() {
    setSearchEngineVisible(!searchVisible_);
    if (searchVisible_) {
        // The key may have been pressed in another window, and a widget gets keyboard input only
        // in the active one.
        activateWindow();
        SearchEngine->setFocus(Qt::ShortcutFocusReason);
    }
}

void PlaylistWindow::searchTextChanged() {
    const std::string text = toUtf8(SearchEngine->text());
    // Each change of the text searches again from the first row. In an empty list the last row is
    // -1, so the range holds nothing.
    const int found = pl::SearchDown(list_, text, 0, list_.count() - 1);
    // Scrolls to the match without moving the focused row, from which the arrow keys search.
    if (found >= 0) lbPlaylist->setTopRow(found);
    lbPlaylist->viewport()->update();
}

bool PlaylistWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SearchEngine) {
        // On release rather than press, since the press places the cursor and would undo the
        // selection. With the hint selected, the first typed character replaces it.
        if (event->type() == QEvent::MouseButtonRelease && SearchEngine->text() == kSearchHint) {
            SearchEngine->selectAll();
        } else if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const std::string text = toUtf8(SearchEngine->text());
            int found = -1;
            if (key->key() == Qt::Key_Up)
                found = pl::SearchUp(list_, text, list_.itemIndex() - 1, 0);
            else if (key->key() == Qt::Key_Down)
                found = pl::SearchDown(list_, text, list_.itemIndex() + 1, list_.count() - 1);
            // The searches start next to the focused row and leave that row out. With no focused
            // row the index is -1, so Down begins at row 0.
            if (found >= 0) lbPlaylist->setTopRow(found);
            lbPlaylist->viewport()->update();
        }
    }
    // The event is passed on in each case, so the box still handles its own typing and clicks.
    return ToolWindow::eventFilter(watched, event);
}
