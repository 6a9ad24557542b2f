#include "app/ProgramWindows.h"

#include "app/TForm1.h"
#include "common/CommandLine.h"
#include "equalizer/ui/TEq.h"
#include "equalizer/ui/TFormPreset.h"
#include "options/ui/TForm2.h"
#include "playlist/ui/TPlaylist.h"
#include "tags/editor/TForm4.h"
#include "ui/Messages.h"
#include "vis/ui/TVisualizer.h"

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
    form1_ = std::make_unique<TForm1>(instances_, *player_, args, std::move(appDirOverride));
    instances_.form1 = form1_.get();
    if (form1_->endAtOnce) return;
    // Each window opens config.ini itself while it is created; a file that
    // cannot be read gives the defaults and is reported once.
    const auto config = [this] {
        std::string error;
        ConfigReader reader =
            ConfigReader::open(form1_->configPath(), form1_->screenSize(), &error);
        noteReadProblem(error);
        return reader;
    };
    playlist_ = std::make_unique<TPlaylist>(form1_->appDir, config(), fileArguments(args));
    instances_.playlist = playlist_.get();
    noteReadProblem(playlist_->startupReadProblem());
    form1_->connectPlaylist();
    eq_ = std::make_unique<TEq>(config());
    instances_.eq = eq_.get();
    visualizer_ = std::make_unique<TVisualizer>(config());
    instances_.visualizer = visualizer_.get();
    form2_ = std::make_unique<TForm2>(config(), &form1_->visuals());
    instances_.form2 = form2_.get();
    form4_ = std::make_unique<TForm4>(form1_.get());
    instances_.form4 = form4_.get();
    formPreset_ = std::make_unique<TFormPreset>();
    instances_.formPreset = formPreset_.get();
    // "File IDTags" (with a focused row) shows or hides the tag editor.
    QObject::connect(playlist_.get(), &TPlaylist::fileIdTagsRequested, form4_.get(),
                     [editor = form4_.get()] { editor->setVisible(!editor->isVisible()); });
    // Shown when the message loop runs, after the splash has been closed.
    if (!readProblems_.empty())
        QTimer::singleShot(0, form1_.get(), [this] { reportReadProblems(); });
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
    ui::showMessage(QMessageBox::Warning, text, form1_.get());
}

ProgramWindows::~ProgramWindows() {
    formPreset_.reset();
    form4_.reset();
    form2_.reset();
    visualizer_.reset();
    eq_.reset();
    playlist_.reset();
    form1_.reset();
    engine_.reset();
}

} // namespace velmora::app
