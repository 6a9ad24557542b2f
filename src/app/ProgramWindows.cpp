#include "app/ProgramWindows.h"

#include "app/MainWindow.h"
#include "common/CommandLine.h"
#include "equalizer/ui/EqualizerWindow.h"
#include "equalizer/ui/PresetWindow.h"
#include "options/ui/ColorOptionsPage.h"
#include "options/ui/OptionsWindow.h"
#include "options/ui/VisualizerPage.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/ui/PlaylistWindow.h"
#include "tags/editor/TagEditorWindow.h"
#include "ui/Messages.h"
#include "vis/ui/VisualizerWindow.h"

#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace velmora::app {

namespace {
// The last-resort player's audio sink: the desktop's, unless the
// VELMORA_FALLBACK_SINK setting names another GStreamer sink (tests use
// "fakesink sync=true").
std::string fallbackSink() {
    const char* sink = std::getenv("VELMORA_FALLBACK_SINK");
    return sink && *sink ? sink : "autoaudiosink";
}
} // namespace

ProgramWindows::ProgramWindows(const std::vector<std::string>& args,
                               std::filesystem::path appDirOverride) {
    engine_ = std::make_unique<audio::Engine>();
    player_ = std::make_unique<player::Player>(*engine_, fallbackSink());
    mainWindow_ =
        std::make_unique<MainWindow>(instances_, *player_, args, std::move(appDirOverride));
    instances_.mainWindow = mainWindow_.get();
    if (mainWindow_->endAtOnce) return;
    // Each window opens config.ini itself while it is created; a file that
    // cannot be read gives the defaults and is reported once.
    const auto config = [this] {
        std::string error;
        ConfigReader reader =
            ConfigReader::open(mainWindow_->configPath(), mainWindow_->screenSize(), &error);
        noteReadProblem(error);
        return reader;
    };
    playlist_ =
        std::make_unique<PlaylistWindow>(mainWindow_->appDir, config(), fileArguments(args));
    instances_.playlist = playlist_.get();
    noteReadProblem(playlist_->startupReadProblem());
    mainWindow_->connectPlaylist();
    equalizer_ = std::make_unique<EqualizerWindow>(config(), player_.get());
    instances_.equalizer = equalizer_.get();
    QObject::connect(equalizer_.get(), &EqualizerWindow::readout, mainWindow_->lblInfo,
                     &QLabel::setText);
    visualizer_ = std::make_unique<VisualizerWindow>(config(), player_.get());
    instances_.visualizer = visualizer_.get();
    {
        const ConfigReader optionsConfig = config();
        options_ = std::make_unique<OptionsWindow>(options::OptionsContext{
            optionsConfig, player_.get(), &mainWindow_->visuals(), mainWindow_->appDir});
    }
    instances_.options = options_.get();
    noteReadProblem(options_->colorOptionsPage()->startupProblem());
    // The stored visualisation plug-in starts (on a thread of its own), and
    // again whenever the program comes back from being minimised.
    options_->visualizerPage()->attachVisualizer(visualizer_.get());
    visualizer_->restartOnRestoreOf(mainWindow_.get());
    // The indicator colour chosen on the Color Options tab reaches the
    // equalizer at once.
    options_->colorOptionsPage()->setIndicatorTarget(
        [eq = equalizer_.get()](ColourValue c) { eq->setIndicatorColour(c); });
    tagEditor_ = std::make_unique<TagEditorWindow>(mainWindow_.get());
    tagEditor_->setPlaylist(&playlist_->playlist());
    tagEditor_->setEngine(*engine_);
    instances_.tagEditor = tagEditor_.get();
    presetWindow_ = std::make_unique<PresetWindow>(
        equalizer_.get(), mainWindow_->appDir / equalizer::kPresetFileName);
    instances_.presetWindow = presetWindow_.get();
    equalizer_->setPresetWindow(presetWindow_.get());
    // "File IDTags" (with a focused row) shows or hides the tag editor.
    QObject::connect(playlist_.get(), &PlaylistWindow::fileIdTagsRequested, tagEditor_.get(),
                     &TagEditorWindow::toggle);
    // Places at a first start, snapping, the magnifier and the hot keys.
    bindings_ = std::make_unique<WindowBindings>(instances_, config());
    startAutosave();
    // Shown when the message loop runs, after the splash has been closed.
    if (!readProblems_.empty())
        QTimer::singleShot(0, mainWindow_.get(), [this] { reportReadProblems(); });
}

void ProgramWindows::startAutosave() {
    autosave_ =
        std::make_unique<SessionAutosave>([main = mainWindow_.get()](const std::string& message) {
            ui::showMessage(QMessageBox::Warning, QString::fromStdString(message), main);
        });
    // A file that could not be read at start-up may still hold what the
    // user had: it is not replaced in the background either.
    if (mainWindow_->configReadProblem().empty())
        autosave_->watchConfig(mainWindow_->configPath(),
                               [main = mainWindow_.get()] { return main->collectConfig(); });
    if (playlist_->startupReadProblem().empty()) {
        const playlist::Playlist& list = playlist_->playlist();
        autosave_->watchPlaylist(
            mainWindow_->appDir / "Playlist.vpl", [&list] { return list.revision(); },
            [&list] { return playlist::formatVpl(list); }, playlist_->storedRevision());
    }
    mainWindow_->setAutosave(autosave_.get());
    autosave_->start();
}

void ProgramWindows::noteReadProblem(const std::string& problem) {
    if (problem.empty()) return;
    for (const std::string& known : readProblems_)
        if (known == problem) return;
    readProblems_.push_back(problem);
}

void ProgramWindows::reportReadProblems() {
    if (readProblems_.empty()) return;
    QString text = "Some files could not be read; the program started without them:";
    for (const std::string& problem : readProblems_) {
        std::fprintf(stderr, "velmora: %s\n", problem.c_str());
        text += "\n" + QString::fromStdString(problem);
    }
    readProblems_.clear();
    ui::showMessage(QMessageBox::Warning, text, mainWindow_.get());
}

ProgramWindows::~ProgramWindows() {
    if (mainWindow_) mainWindow_->setAutosave(nullptr);
    autosave_.reset();
    bindings_.reset();
    presetWindow_.reset();
    tagEditor_.reset();
    options_.reset();
    visualizer_.reset();
    equalizer_.reset();
    playlist_.reset();
    mainWindow_.reset();
    engine_.reset();
}

} // namespace velmora::app
