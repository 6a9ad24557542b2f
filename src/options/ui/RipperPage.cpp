/*
 * Turns the tab's choices into one conversion at a time and shows how it goes. ripClick builds a
 * ConvertRequest from the source text, the save chooser's answer and the bit depth, then runs
 * convertFile on a QThread. Progress and the result come back as queued calls, so the worker
 * itself touches no widget. A non-null thread_ marks a conversion as running, and cancel_flag_ is
 * how the page asks the worker to stop. finish joins the thread, puts the buttons back to idle and
 * emits conversionFinished.
 */
#include "options/ui/RipperPage.h"

#include "player/Player.h"
#include "playlist/Playlist.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <cmath>

namespace velmora::options {
namespace {

const char* kOpenFilter =
    "Supported Format (*.wav *.wma *.aiff *.aif *.mp1 *.mp2 *.mp3 *.ogg *.xm *.it *.mod *.mo3 "
    "*.mtm *.s3m *.umx *.mpc *.mpp *.mp+ *.flac *.cda *.midi *.mid *.rmi *.kar)";
// Entry i here and entry i of kExtensions describe the same format, and filter number i + 1 stands
// for it in ripClick. A new format needs a place in both arrays at the same index.
const char* kSaveFilters[] = {"Wav(*.wav)", "MP3(*.Mp3 *.mp3)", "Ogg(*.ogg)"};
const char* kExtensions[] = {".wav", ".mp3", ".ogg"};

} // namespace

RipperPage::RipperPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabRipper", parent), player_(context.player), appDir_(context.appDir),
      source_(new QLineEdit(this)), destination_(new QLineEdit(this)), bits_(new QComboBox(this)),
      progress_(new QProgressBar(this)), status_(new QLabel("Ready", this)),
      open_(new QPushButton("Open", this)), fromPlaylist_(new QPushButton("Playlist", this)),
      rip_(new QPushButton("Rip n Save", this)), cancel_(new QPushButton("Cancel", this)) {
    source_->setObjectName("EditFileName");
    destination_->setObjectName("EditDest");
    bits_->setObjectName("ComboBits");
    progress_->setObjectName("ProgressBar");
    status_->setObjectName("LabelOp");
    open_->setObjectName("btnOpen");
    fromPlaylist_->setObjectName("btnFromPlaylist");
    rip_->setObjectName("BtnDecode");
    cancel_->setObjectName("btnCancel");
    source_->setReadOnly(true);
    destination_->setReadOnly(true);
    // ripClick works the depth out from the index, so the entries have to stay in this order and
    // in steps of eight.
    bits_->addItems({"8 bits", "16 bits", "24 bits", "32 bits"});
    bits_->setCurrentIndex(1);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setFormat("%p%");
    open_->setToolTip("Open");
    fromPlaylist_->setToolTip("The playlist's focused entry");
    rip_->setToolTip("Rip 'n' Save");
    cancel_->setToolTip("Cancel");
    cancel_->setEnabled(false);
    bits_->setMinimumWidth(bits_->fontMetrics().horizontalAdvance("32 bits") + 40);
    for (QPushButton* b : {open_, fromPlaylist_, rip_, cancel_})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 18);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setVerticalSpacing(4);
    grid->addWidget(new QLabel("Source", this), 0, 0);
    grid->addWidget(source_, 0, 1, 1, 2);
    grid->addWidget(new QLabel("Destination", this), 1, 0);
    grid->addWidget(destination_, 1, 1, 1, 2);
    grid->addWidget(new QLabel("InputBits:", this), 2, 0);
    grid->addWidget(bits_, 2, 1);
    grid->addWidget(progress_, 3, 0, 1, 3);
    grid->addWidget(new QLabel("Status:", this), 4, 0);
    grid->addWidget(status_, 4, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(open_);
    buttons->addWidget(fromPlaylist_);
    buttons->addStretch(1);
    buttons->addWidget(rip_);
    buttons->addWidget(cancel_);
    grid->addLayout(buttons, 5, 0, 1, 3);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(2, 1);

    connect(open_, &QPushButton::clicked, this, &RipperPage::openClick);
    connect(fromPlaylist_, &QPushButton::clicked, this, &RipperPage::playlistClick);
    connect(rip_, &QPushButton::clicked, this, &RipperPage::ripClick);
    connect(cancel_, &QPushButton::clicked, this, &RipperPage::cancelClick);

    const QString recordings = QString::fromStdString((appDir_ / "Recordings").string());
    openChooser_ = [this]() -> std::optional<QString> {
        const QString file =
            QFileDialog::getOpenFileName(this, "Open File to be converted", QString(), kOpenFilter);
        // An empty name means the dialog was cancelled; nullopt then leaves the source field as it
        // was.
        if (file.isEmpty()) return std::nullopt;
        return file;
    };
    saveChooser_ = [this, recordings]() -> std::optional<Destination> {
        std::error_code ec; // without the folder the dialog starts where it can
        std::filesystem::create_directories(recordings.toStdString(), ec);
        QFileDialog dialog(this, "Destination to save the file", recordings);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({kSaveFilters[0], kSaveFilters[1], kSaveFilters[2]});
        dialog.setDefaultSuffix("wav");
        // The suffix follows the filter, so a name typed without one gets the right ending. The +
        // 1 steps past the dot: ".mp3" becomes "mp3".
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
            for (int i = 0; i < 3; ++i)
                if (f == kSaveFilters[i]) dialog.setDefaultSuffix(kExtensions[i] + 1);
        });
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        Destination chosen;
        chosen.path = dialog.selectedFiles().value(0);
        // The filter is found again by its text, since the dialog returns no index. Without a
        // match it stays at 1, WAV.
        for (int i = 0; i < 3; ++i)
            if (dialog.selectedNameFilter() == kSaveFilters[i]) chosen.filter = i + 1;
        return chosen;
    };
}

RipperPage::~RipperPage() {
    // The flag is raised before the wait; otherwise closing the window would block until the whole
    // file was converted. The wait also keeps ownEngine_ alive for as long as the worker uses it.
    // Calls still queued for this object are dropped with it, so finish does not run here.
    if (cancel_flag_) cancel_flag_->store(true);
    waitForConversion();
}

// The player's engine is used when there is one. Otherwise one is made at the first conversion and
// kept for the later ones.
audio::Engine& RipperPage::engine() {
    if (player_) return player_->engine();
    if (!ownEngine_) {
        ownEngine_ = std::make_unique<audio::Engine>();
        ownEngine_->init(0, 44100); // decoding only: no sound device
    }
    return *ownEngine_;
}

void RipperPage::openClick() {
    if (const auto file = openChooser_()) source_->setText(*file);
}

void RipperPage::playlistClick() {
    playlist::Playlist* list = player_ ? player_->playlist() : nullptr;
    if (!list || list->count() == 0) {
        ui::showMessage(QMessageBox::Information, "The playlist is empty.", this);
        return;
    }
    // With no focused row the first one is taken; the count test above ensures that it exists.
    const int row = list->itemIndex() >= 0 ? list->itemIndex() : 0;
    source_->setText(QString::fromStdString(std::string(list->rowText(row))));
}

// Cancel is enabled exactly when the other three buttons are not.
void RipperPage::setIdle(bool idle) {
    open_->setEnabled(idle);
    fromPlaylist_->setEnabled(idle);
    rip_->setEnabled(idle);
    cancel_->setEnabled(!idle);
}

void RipperPage::ripClick() {
    if (converting()) return; // one conversion at a time (the button is off meanwhile)
    if (source_->text().isEmpty()) {
        ui::showMessage(QMessageBox::Information, "You need to select an input first.", this);
        return;
    }
    const auto chosen = saveChooser_();
    if (!chosen) return;
    destination_->setText(chosen->path);
    if (chosen->path.isEmpty()) {
        ui::showMessage(QMessageBox::Information, "You need to set a name.", this);
        return;
    }
    ConvertRequest request;
    request.source = source_->text().toStdString();
    request.destination = outputName(chosen->path.toStdString());
    // A number outside 1 to 3 falls back to WAV, which also keeps the kExtensions index below in
    // range.
    const int filter = chosen->filter >= 1 && chosen->filter <= 3 ? chosen->filter : 1;
    request.kind = filter == 2 ? OutputKind::Mp3 : filter == 3 ? OutputKind::Ogg : OutputKind::Wav;
    // Only a name without an extension gets one: "track" with filter 2 becomes "track.mp3".
    if (!request.destination.has_extension()) request.destination += kExtensions[filter - 1];
    // Index 1 gives 8 * 2 = 16 bits, index 3 gives 32.
    request.bits = 8 * (bits_->currentIndex() + 1);
    if (player_) {
        request.chain.moduleFlags = player_->openSettings().moduleFlags;
        request.chain.outputFreq = player_->openSettings().outputFreq;
    }
    {
        // Two tests, because each finds what the other may miss. The canonical paths match when
        // the same place is spelled differently, even if the file does not exist yet; equivalent
        // also recognises two names of one existing file, such as hard links. An error makes
        // equivalent return false, so a new destination passes.
        std::error_code a, b;
        const auto s = std::filesystem::weakly_canonical(request.source, a);
        const auto d = std::filesystem::weakly_canonical(request.destination, b);
        if ((!a && !b && s == d) ||
            std::filesystem::equivalent(request.source, request.destination, a)) {
            ui::showMessage(QMessageBox::Warning, "The destination is the source file.", this);
            return;
        }
    }
    destination_->setText(QString::fromStdString(request.destination.string()));
    setIdle(false);
    progress_->setValue(0);
    status_->setText("Opening file ...");

    // Each run gets a fresh flag, so an earlier Cancel cannot stop it. The worker holds its own
    // share, which keeps the flag alive even after the page resets its pointer.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancel_flag_ = cancel;
    // Fetched before the thread starts, because engine() may create ownEngine_ and that member
    // belongs to this thread.
    audio::Engine& eng = engine();
    // The request is captured by value, since the local one is gone once ripClick returns.
    thread_ = QThread::create([this, &eng, request, cancel] {
        const ConvertResult result = convertFile(
            eng, request,
            [this](const ConvertProgress& p) {
                // The progress is copied into the call, because the worker moves on before the
                // page gets to show it.
                QMetaObject::invokeMethod(
                    this, [this, p] { showProgress(p); }, Qt::QueuedConnection);
            },
            *cancel);
        // Calls queued to one object run in the order they were posted, so finish comes after the
        // progress updates sent before it.
        QMetaObject::invokeMethod(
            this, [this, result] { finish(result); }, Qt::QueuedConnection);
    });
    thread_->setObjectName("converter");
    thread_->start();
}

void RipperPage::cancelClick() {
    // Only asks for the stop. The buttons change when the worker has ended and finish runs.
    if (cancel_flag_) cancel_flag_->store(true);
}

void RipperPage::showProgress(const ConvertProgress& p) {
    switch (p.stage) {
    case ConvertStage::Opening:
        status_->setText("Opening file ...");
        break;
    case ConvertStage::Converting:
        if (p.percent >= 0) {
            progress_->setValue(p.percent);
            // Only %1 is replaced, so 42 reads "Done 42%".
            status_->setText(QString("Done %1%").arg(p.percent));
        } else {
            // A source without a length: the seconds converted so far.
            progress_->setValue(0);
            // Rounded down, so 12.9 seconds reads "Done 12s".
            status_->setText(QString("Done %1s").arg(qint64(std::floor(p.seconds))));
        }
        break;
    case ConvertStage::Closing:
        status_->setText("Closing File.");
        break;
    }
}

void RipperPage::waitForConversion() {
    if (!thread_) return;
    // A QThread must not be destroyed while it runs, so the wait comes before the delete. Clearing
    // the pointer makes converting() false and a second call harmless.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void RipperPage::finish(const ConvertResult& result) {
    // The worker posts this call as its last step, so the wait is short.
    waitForConversion();
    cancel_flag_.reset();
    progress_->setValue(0);
    setIdle(true);
    switch (result.outcome) {
    case ConvertOutcome::Done:
        status_->setText("Done.");
        break;
    case ConvertOutcome::Cancelled:
        status_->setText("Cancelled.");
        break;
    case ConvertOutcome::CannotDecode:
        ui::showMessage(QMessageBox::Warning, "Cannot decode the stream.", this);
        break;
    case ConvertOutcome::CannotEncode:
        status_->setText("Ready");
        ui::showMessage(QMessageBox::Warning, "Couldn't start encoding.", this);
        break;
    case ConvertOutcome::SameAsSource:
        status_->setText("Ready");
        ui::showMessage(QMessageBox::Warning, "The destination is the source file.", this);
        break;
    case ConvertOutcome::BadRequest:
    case ConvertOutcome::WriteFailed:
        status_->setText("Failed.");
        ui::showMessage(QMessageBox::Warning,
                        "The file could not be written: " + QString::fromStdString(result.detail),
                        this);
        break;
    }
    // Sent last, after any message box has been closed, so a handler finds the page idle and can
    // start another conversion.
    emit conversionFinished(result.outcome);
}

} // namespace velmora::options
