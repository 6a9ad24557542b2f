/*
 * Joins the finished windows in a fixed order: first-start places, then magnets, then the
 * playlist's magnifier entry and the hot keys, which both lead to openMagnifier. A window pointer
 * in AppInstances may be null, and the steps for that window are then skipped. The callbacks
 * capture this object, so it has to stay at one address while they can fire.
 */
#include "app/WindowBindings.h"

#include "app/HotKeys.h"
#include "app/MainWindow.h"
#include "equalizer/ui/EqualizerWindow.h"
#include "playlist/ui/PlaylistWindow.h"
#include "snapping/FirstPlaces.h"
#include "ui/MagnetGroup.h"
#include "ui/Magnifier.h"
#include "vis/ui/VisualizerWindow.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <cstdio>

namespace velmora::app {
namespace {

// Passes the size rather than QRect's right() and bottom(), which lie one pixel inside the edge: x
// 0 with width 100 gives right() 99.
snapping::Rect rectOf(const QRect& r) {
    return snapping::Rect::fromSize(r.x(), r.y(), r.width(), r.height());
}

// Gives a size only for a window that still needs a place. One stored coordinate is enough to
// count as placed, so a window with just its top saved is left alone.
std::optional<snapping::Size> unplaced(const QWidget* window, const ConfigReader& config,
                                       ConfigKey top, ConfigKey left) {
    if (!window || config.stored(top) || config.stored(left)) return std::nullopt;
    return snapping::Size{window->width(), window->height()};
}

void placeAt(QWidget* window, const std::optional<snapping::Rect>& place) {
    if (window && place) window->move(place->left, place->top);
}

} // namespace

WindowBindings::WindowBindings(AppInstances& instances, const ConfigReader& config)
    : instances_(instances), magnets_(std::make_unique<ui::MagnetGroup>()) {
    placeFirstStart(config);
    attachMagnets();
    if (PlaylistWindow* playlist = instances_.playlist) {
        QAction* entry = playlist->OptsMenu->addAction("Screen Magnifier");
        entry->setObjectName("ScreenMagnifier1");
        QObject::connect(entry, &QAction::triggered, playlist, [this] { openMagnifier(); });
    }
    hotKeys_ = std::make_unique<HotKeys>(instances_, [this] { openMagnifier(); });
    hotKeys_->registerAll();
}

WindowBindings::~WindowBindings() {
    // The keys are released and the windows stop being magnetic before any
    // window goes.
    hotKeys_.reset();
    magnets_.reset();
    magnifier_.reset();
}

// Windows without a stored place would all open centred over the main
// window; they open docked under it and beside it instead.
void WindowBindings::placeFirstStart(const ConfigReader& config) {
    MainWindow* main = instances_.mainWindow;
    if (!main) return;
    const QScreen* screen = main->screen();
    if (!screen) return;
    snapping::FirstPlaceRequest request;
    request.screen = rectOf(screen->availableGeometry());
    // The frame geometry includes the title bar and borders the window manager adds, so docked
    // windows are measured from the visible edge.
    request.main = rectOf(main->frameGeometry());
    request.playlist =
        unplaced(instances_.playlist, config, ConfigKey::PlaylistTop, ConfigKey::PlaylistLeft);
    request.equalizer =
        unplaced(instances_.equalizer, config, ConfigKey::EqGenTop, ConfigKey::EqGenLeft);
    request.visualizer =
        unplaced(instances_.visualizer, config, ConfigKey::VisGenTop, ConfigKey::VisGenLeft);
    // A window that is missing or already placed goes in as nullopt; placeAt moves a window only
    // when a place came back for it.
    const snapping::FirstPlaceResult places = snapping::firstPlaces(request);
    placeAt(instances_.playlist, places.playlist);
    placeAt(instances_.equalizer, places.equalizer);
    placeAt(instances_.visualizer, places.visualizer);
}

void WindowBindings::attachMagnets() {
    // Takes the error by reference, so it sees the text attach has just written, whichever
    // argument is evaluated first. A failed attach is only printed, and the remaining windows are
    // still tried.
    const auto report = [](bool ok, const QString& error) {
        if (!ok) std::fprintf(stderr, "velmora: %s\n", error.toLocal8Bit().constData());
    };
    QString error;
    if (MainWindow* main = instances_.mainWindow)
        report(magnets_->attach(main, true, main->topPanel, nullptr, &error), error);
    const auto attachTool = [&](ui::ToolWindow* window) {
        if (!window) return;
        // Looks at direct children only, so a grip nested deeper is not picked up; without a match
        // the grip is null.
        QWidget* grip = window->findChild<QWidget*>("sizeGrip", Qt::FindDirectChildrenOnly);
        report(magnets_->attach(window, false, window->titlePanel(), grip, &error), error);
    };
    attachTool(instances_.playlist);
    attachTool(instances_.equalizer);
    attachTool(instances_.visualizer);
}

void WindowBindings::openMagnifier() {
    // Created on first use and then kept, so later calls reopen the same magnifier.
    if (!magnifier_) magnifier_ = std::make_unique<ui::Magnifier>();
    magnifier_->open();
}

} // namespace velmora::app
