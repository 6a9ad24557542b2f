/*
 * Shows the chosen plug-in's frames in a tool window and steers the runner that makes them.
 * StartPlugin turns the stored choice into a renderer and hands it to runner_, which is fed from
 * the player's channel through sound_. Each new frame comes back as a callback that posts a
 * repaint to the GUI thread, where the panel's paintEvent fetches the newest frame. Mouse presses
 * and size changes travel the other way, from the panel through the window to the runner.
 * fullScreen_ decides whether frames have the panel's size or fullScreenSize_, so sizing, clicks
 * and starts all consult it.
 */
#include "vis/ui/VisualizerWindow.h"

#include "player/Player.h"
#include "playlist/Playlist.h"
#include "vis/plugins/QtGlContext.h"

#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

using namespace velmora;
using namespace velmora::vis::plugins;

// Panel1: paints the newest frame, scaled to the panel, or the background.
class VisualizerWindow::Panel : public QWidget {
public:
    explicit Panel(VisualizerWindow* owner) : QWidget(owner->body()), owner_(owner) {
        setObjectName("Panel1");
        // Qt does not clear the panel before painting, so paintEvent has to cover all of it each
        // time: with the frame, or else with black.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        bool drawn = false;
        if (owner_->runner_.showing()) {
            owner_->runner_.withFrame([&](const vis::Surface& frame) {
                // An empty frame leaves `drawn` false, so the panel turns black below.
                if (frame.width() < 1 || frame.height() < 1) return;
                // The QImage wraps the frame's pixels without copying them, so it must not be used
                // once this callback has returned.
                const QImage image(reinterpret_cast<const uchar*>(frame.data()), frame.width(),
                                   frame.height(), int(frame.bytesPerLine()), QImage::Format_RGB32);
                if (image.size() == size()) {
                    painter.drawImage(0, 0, image);
                } else {
                    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                    painter.drawImage(rect(), image);
                }
                drawn = true;
            });
        }
        if (!drawn) painter.fillRect(rect(), Qt::black);
    }
    void resizeEvent(QResizeEvent*) override { owner_->panelResized(size()); }
    void mousePressEvent(QMouseEvent* event) override {
        owner_->panelClicked(event->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { owner_->toggleFullScreen(); }

private:
    VisualizerWindow* owner_;
};

// The runner is given sound_ while the members are being initialised, so sound_ has to stay
// declared before runner_. Without a player sound_ is null.
VisualizerWindow::VisualizerWindow(const ConfigReader& config, player::Player* player,
                                   QWidget* parent)
    : ToolWindow("Visualizer", QSize(400, 170), true, parent), player_(player),
      sound_(player ? std::make_shared<ChannelSound>(player->engine()) : nullptr), runner_(sound_),
      panel_(new Panel(this)), repaintPosted_(std::make_shared<std::atomic<bool>>(false)) {
    setObjectName("Visualizer");
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The plug-ins draw with Qt's OpenGL where the platform offers it on
    // their threads (X11), with EGL's surfaceless contexts otherwise.
    installQtGlContexts();
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);
    addSizeGrip();
    readPlace(config, {ConfigKey::VisGenVisible, ConfigKey::VisGenTop, ConfigKey::VisGenLeft,
                       ConfigKey::VisGenWidth, ConfigKey::VisGenHeight});
    // The render thread only posts a repaint, one at a time.
    runner_.setFrameCallback([panel = panel_, posted = repaintPosted_] {
        // True means a repaint is already queued, and it will fetch the newest frame anyway; a
        // fast renderer therefore cannot fill the event queue. The flag is shared, so the
        // callbacks keep it alive by themselves.
        if (posted->exchange(true)) return;
        QMetaObject::invokeMethod(
            panel,
            [panel, posted] {
                posted->store(false);
                panel->update();
            },
            Qt::QueuedConnection);
    });
}

QWidget* VisualizerWindow::panel() const {
    return panel_;
}

VisualizerWindow::~VisualizerWindow() {
    runner_.stop();
    // A render thread still ending holds GL contexts made with this
    // program's Qt: it ends before the window, and so before the player
    // and Qt go at the end of the program.
    if (!PluginRunner::waitForEndingThreads(kEndingLimit))
        std::fprintf(stderr, "velmora: a visualisation plug-in did not end within %lld s\n",
                     static_cast<long long>(kEndingLimit.count()));
}

void VisualizerWindow::writeConfig(ConfigValues& values) const {
    writePlace(values);
}

void VisualizerWindow::setChoice(std::shared_ptr<const PluginKind> kind, PluginEntry plugin,
                                 int module) {
    kind_ = std::move(kind);
    plugin_ = std::move(plugin);
    module_ = module;
}

void VisualizerWindow::setModule(int module) {
    module_ = module;
    runner_.setModule(module);
}

void VisualizerWindow::setParameters(const std::string& pluginId, ParamSettings settings) {
    if (kind_ && plugin_.id == pluginId) runner_.setParameters(std::move(settings));
}

void VisualizerWindow::StopPlugin() {
    runner_.stop();
    // Without this the last frame could stay on the panel, since no new frame will ask for a
    // repaint.
    panel_->update();
}

void VisualizerWindow::StartPlugin() {
    // Comes before the checks, so a call with no choice or a hidden window still ends what was
    // running.
    StopPlugin();
    if (!kind_ || !isVisible()) return;
    // Made here on the GUI thread because a renderer may create its GL context object in its
    // constructor, and Qt's offscreen surface belongs to this thread.
    std::unique_ptr<Renderer> renderer = kind_->makeRenderer(plugin_, module_);
    if (!renderer) return;
    const QSize size = fullScreen_ ? fullScreenSize_ : panel_->size();
    if (sound_ && player_) {
        const audio::Handle channel = player_->usingFallback() ? 0 : player_->channel();
        sound_->setChannel(channel);
        std::string title;
        if (playlist::Playlist* list = player_->playlist();
            list && list->CurrentSong >= 0 && list->CurrentSong < list->count()) {
            const PlaylistEntry entry = list->entry(list->CurrentSong);
            // "Artist - Title" when both are known, the title alone without an artist, and the
            // file's stem without a title, even if the artist is known: "/music/song.ogg" gives
            // "song".
            title = entry.Artist.empty() || entry.Title.empty()
                        ? (entry.Title.empty() ? std::filesystem::path(entry.File).stem().string()
                                               : entry.Title)
                        : entry.Artist + " - " + entry.Title;
        }
        runner_.start(std::move(renderer), size.width(), size.height());
        runner_.setTrack(trackFactsOf(player_->engine(), channel, std::move(title)));
    } else {
        runner_.start(std::move(renderer), size.width(), size.height());
    }
    ++started_;
}

void VisualizerWindow::hideButtonClick() {
    StopPlugin();
    ToolWindow::hideButtonClick();
}

void VisualizerWindow::hideEvent(QHideEvent* event) {
    // A hidden visualizer draws nothing: its plug-in ends with it.
    runner_.stop();
    ToolWindow::hideEvent(event);
}

void VisualizerWindow::restartOnRestoreOf(QWidget* window) {
    // One window is watched at a time; null ends the watching.
    if (restoreSource_) restoreSource_->removeEventFilter(this);
    restoreSource_ = window;
    if (window) window->installEventFilter(this);
}

bool VisualizerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == restoreSource_ && event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // The event carries the old state and the window already has the new one. Minimised to
        // normal starts the plug-in; normal to maximised does not.
        if ((change->oldState() & Qt::WindowMinimized) && !restoreSource_->isMinimized())
            StartPlugin();
    }
    return ToolWindow::eventFilter(watched, event);
}

void VisualizerWindow::panelResized(QSize size) {
    // In full screen the frame keeps fullScreenSize_ whatever the panel's size, and paintEvent
    // scales it.
    if (!fullScreen_) runner_.resize(size.width(), size.height());
}

void VisualizerWindow::panelClicked(QPoint at) {
    // The press in the frame's own pixels (full screen scales the frame).
    const QSize frame = fullScreen_ ? fullScreenSize_ : panel_->size();
    if (panel_->width() < 1 || panel_->height() < 1) return;
    // A press at (960, 540) on a 1920 x 1080 panel with an 800 x 600 frame becomes (400, 300).
    // Outside full screen both sizes are equal and the point stays as it is.
    runner_.click(at.x() * frame.width() / panel_->width(),
                  at.y() * frame.height() / panel_->height());
}

void VisualizerWindow::toggleFullScreen() {
    // Flipped before the window changes size, so that the panel's resize events on the way in are
    // ignored by panelResized and do not override the chosen resolution.
    fullScreen_ = !fullScreen_;
    if (fullScreen_) {
        // The plug-in draws at the chosen resolution; the panel scales the
        // frame to the screen (the screen's video mode is left alone).
        runner_.resize(fullScreenSize_.width(), fullScreenSize_.height());
        showFullScreen();
        // Without a window manager nothing acts on the full-screen state:
        // the window covers its screen itself.
        if (QScreen* screen = this->screen()) setGeometry(screen->geometry());
    } else {
        showNormal();
        resize(kAfterFullScreen);
        // Needed even though panelResized passes sizes on again: a panel whose size did not change
        // sends no event, and the frame would keep the full-screen resolution.
        runner_.resize(panel_->width(), panel_->height());
    }
}
