/*
 * Connects the main window and the playlist to outside commands: files handed over by a second
 * start, requests from the desktop's media controls, and keys or menu clicks in the window. The
 * constructor wires these up in a fixed order, because installKeys takes a raw pointer to the
 * media service and so needs it to exist already. Actions end in calls on the main window, the
 * playlist window or the media service. The playlist window is looked up at each use and tested
 * for null, while the main window is taken as present.
 */
#include "app/DesktopServices.h"

#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "playlist/Extensions.h"
#include "playlist/ui/PlaylistWindow.h"

#include <QAbstractSlider>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>
#include <cstdio>
#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace velmora::app {
namespace {

constexpr qlonglong kSeekStepUs = 5'000'000; // Left and Right
constexpr int kVolumeStep = 5;               // Up and Down

void note(const QString& text) {
    std::fprintf(stderr, "velmora: %s\n", text.toLocal8Bit().constData());
}

// The dot stays in the result: "/a/Mix.M3U" gives ".m3u", and a name without a dot gives an empty
// string. Cutting down to the file name first keeps a dot in a folder name from counting.
std::string lowerExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? std::string() : name.mid(dot).toLower().toStdString();
}

// The false tells TagLib to skip the audio properties, since only the tag is wanted. to8Bit(true)
// returns UTF-8, which is what fromStdString expects. A file TagLib cannot open gives an empty
// album.
QString albumOf(const QString& path) {
    const TagLib::FileRef file(QFile::encodeName(path).constData(), false);
    if (file.isNull() || !file.tag()) return {};
    return QString::fromStdString(file.tag()->album().to8Bit(true));
}

} // namespace

DesktopServices::DesktopServices(ProgramWindows& windows, const std::filesystem::path& lockFolder)
    : windows_(windows) {
    MainWindow& main = windows_.mainWindow();
    // Connecting after listen() loses no files, because new connections are reported through the
    // event loop and not from inside listen().
    if (handOver_.listen(handOverSocketPath(lockFolder)))
        connect(&handOver_, &HandOverServer::filesReceived, this, &DesktopServices::openFiles);
    else
        note("files of a second start cannot be taken: " + handOver_.error());

    player::MprisService::Hooks hooks;
    hooks.raise = [this] { raiseMainWindow(); };
    hooks.quit = [&main] { main.close(); };
    // A local file URL goes through openFiles, so a playlist file is handled as it is there.
    // Another valid URL is handed over unchanged and the last row is played, which relies on new
    // entries going to the end of the list.
    hooks.openUri = [this](const QString& uri) {
        const QUrl url(uri);
        if (url.isLocalFile()) {
            openFiles({url.toLocalFile()});
        } else if (PlaylistWindow* pl = windows_.instances().playlist; pl && url.isValid()) {
            pl->AddFile(uri);
            pl->playItem(pl->playlist().count() - 1);
        }
    };
    // A missing playlist or an invalid row gives an empty track. The entry is resolved before its
    // title and artist are read. A row whose text contains "://" is treated as a stream, so no tag
    // is looked for on disk.
    hooks.describe = [this](int row) {
        player::MprisTrack track;
        PlaylistWindow* pl = windows_.instances().playlist;
        if (!pl || !pl->playlist().valid(row)) return track;
        pl->resolveEntryInfo(row);
        const playlist::Playlist& list = pl->playlist();
        track.path = QString::fromStdString(std::string(list.rowText(row)));
        track.title = QString::fromStdString(std::string(list.GetEntryTitle(row)));
        track.artist = QString::fromStdString(std::string(list.GetEntryArtist(row)));
        if (!track.path.contains("://")) track.album = albumOf(track.path);
        return track;
    };
    // Going through the slider runs its change handlers, among them the one connected below that
    // reports the new volume back to the service.
    hooks.setVolume = [&main](int percent) { main.tbVolume->setValue(percent); };
    hooks.play = [&main] { main.btnPlayClick(); };
    hooks.pauseResume = [&main] { main.pauseResume(); };
    hooks.stop = [&main] { main.stopPlayback(); };
    hooks.next = [&main] { main.playNext(); };
    hooks.previous = [&main] { main.playPrevious(); };
    mpris_ = std::make_unique<player::MprisService>(windows_.player(), std::move(hooks));
    // The service is the context object here, so the connection ends with it and later slider
    // changes no longer reach mpris_.
    connect(main.tbVolume, &QSlider::valueChanged, mpris_.get(),
            [this] { mpris_->volumeChanged(); });
    QString why;
    if (!mpris_->registerOnBus(&why)) note("no media controls: " + why);

    installKeys();
    buildContextMenu();
}

DesktopServices::~DesktopServices() = default;

// Paths are added one by one so that the growth of the list shows where each landed; first is the
// row to play, or -1 for none. With 3 rows present, a song that is added sets first to 3 and later
// songs leave it there. A playlist file sets it to 0, or to -1 if the list is then empty. The
// window comes forward even when nothing was added.
void DesktopServices::openFiles(const QStringList& paths) {
    PlaylistWindow* pl = windows_.instances().playlist;
    if (pl) {
        playlist::Playlist& list = pl->playlist();
        int first = -1;
        for (const QString& path : paths) {
            const int before = list.count();
            pl->addSortedPaths({path}, false);
            // A playlist file replaces the list, with whatever was added before it.
            if (playlist::isPlaylistExtension(lowerExtension(path)))
                first = list.empty() ? -1 : 0;
            else if (first < 0 && list.count() > before)
                first = before;
        }
        if (first >= 0) pl->playItem(first);
    }
    raiseMainWindow();
}

// show() leaves a minimized window minimized, so that case needs showNormal(). The other case uses
// show() because showNormal() would also undo a maximized window.
void DesktopServices::raiseMainWindow() {
    MainWindow& main = windows_.mainWindow();
    if (main.isMinimized())
        main.showNormal();
    else
        main.show();
    main.raise();
    main.activateWindow();
}

// Tracks which slider or list the user chose, then claims the arrow keys for it. Focus gained for
// another reason, such as a setFocus() call, leaves chosenControl_ as it was, so the arrows stay
// with the window's shortcuts unless that widget was already chosen.
bool DesktopServices::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason)
            chosenControl_ = watched;
    } else if (event->type() == QEvent::FocusOut) {
        // Focus that only left with the window comes back with it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            watched == chosenControl_)
            chosenControl_ = nullptr;
    } else if (event->type() == QEvent::ShortcutOverride && watched == chosenControl_) {
        // Qt sends ShortcutOverride to the focused widget before it matches shortcuts. Keys other
        // than the arrows are not claimed here, so Space can still reach play and pause while a
        // slider is chosen.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
            key == Qt::Key_Down) {
            event->accept(); // the widget gets the key, not the window's shortcut
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DesktopServices::installKeys() {
    MainWindow& main = windows_.mainWindow();
    // findChildren sees only the controls that exist at this moment; a slider or list created
    // later would not be watched and its arrow keys would seek or change the volume.
    for (QAbstractSlider* slider : main.findChildren<QAbstractSlider*>())
        slider->installEventFilter(this);
    for (QComboBox* list : main.findChildren<QComboBox*>())
        list->installEventFilter(this);
    // The Space, Left and Right handlers keep this raw pointer, so the service has to live as long
    // as those keys can be pressed.
    player::MprisService* media = mpris_.get();
    // The main window owns each action and is also the receiver, so both go with it. An action's
    // shortcut works only once it is added to a widget, hence addAction.
    const auto key = [&main](const QKeySequence& sequence, const char* name, auto&& run) {
        auto* action = new QAction(name, &main);
        action->setObjectName(name);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, &main, run);
        main.addAction(action);
        return action;
    };
    key(Qt::Key_Space, "keyPlayPause", [media] { media->playPause(); });
    key(Qt::Key_Left, "keySeekBack", [media] { media->seekBy(-kSeekStepUs); });
    key(Qt::Key_Right, "keySeekForward", [media] { media->seekBy(kSeekStepUs); });
    // setValue keeps the result within the slider's range, so a step past either end stops at that
    // end.
    key(Qt::Key_Up, "keyVolumeUp",
        [&main] { main.tbVolume->setValue(main.tbVolume->value() + kVolumeStep); });
    key(Qt::Key_Down, "keyVolumeDown",
        [&main] { main.tbVolume->setValue(main.tbVolume->value() - kVolumeStep); });
}

void DesktopServices::buildContextMenu() {
    MainWindow& main = windows_.mainWindow();
    menu_ = new QMenu(&main);
    menu_->setObjectName("mainContextMenu");
    // An entry with an empty sequence gets no shortcut and is reachable through the menu only.
    const auto item = [this, &main](const QString& text, const QKeySequence& sequence,
                                    const char* name, auto&& run) {
        QAction* action = menu_->addAction(text);
        action->setObjectName(name);
        if (!sequence.isEmpty()) {
            action->setShortcut(sequence);
            action->setShortcutContext(Qt::WindowShortcut);
            main.addAction(action); // the key works without the menu open
        }
        QObject::connect(action, &QAction::triggered, &main, run);
    };
    item("Previous", Qt::Key_Z, "menuPrevious", [&main] { main.playPrevious(); });
    item("Play", Qt::Key_X, "menuPlay", [&main] { main.btnPlayClick(); });
    // The state test makes this entry pause only: pressing C again while paused does nothing,
    // unlike the media controls' hook, which calls pauseResume in either state.
    item("Pause", Qt::Key_C, "menuPause", [&main] {
        if (main.player().state() == player::PlayState::Playing) main.pauseResume();
    });
    item("Stop", Qt::Key_V, "menuStop", [&main] { main.stopPlayback(); });
    item("Next", Qt::Key_B, "menuNext", [&main] { main.playNext(); });
    menu_->addSeparator();
    item("Open Files...", QKeySequence(Qt::CTRL | Qt::Key_O), "menuOpenFiles", [this] {
        if (PlaylistWindow* pl = windows_.instances().playlist) pl->AddFileDialog();
    });
    menu_->addSeparator();
    item("Playlist", {}, "menuPlaylist", [&main] { main.btnPlClick(); });
    item("Equalizer", {}, "menuEqualizer", [&main] { main.btnEqClick(); });
    item("Visualizer", {}, "menuVisualizer", [&main] { main.btnVisClick(); });
    item("Options", {}, "menuOptions", [&main] { main.btnOptionsClick(); });
    menu_->addSeparator();
    item("Exit", QKeySequence(Qt::CTRL | Qt::Key_Q), "menuExit", [&main] { main.btnExitClick(); });

    main.setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal reports the position in the window's own coordinates, while popup() needs screen
    // coordinates. popup() also returns at once instead of waiting for a choice.
    connect(&main, &QWidget::customContextMenuRequested, menu_,
            [this, &main](const QPoint& at) { menu_->popup(main.mapToGlobal(at)); });
}

} // namespace velmora::app
