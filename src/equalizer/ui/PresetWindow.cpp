/*
 * Shows the stored presets in a list and carries their values between the preset file and the
 * equalizer window's sliders. Filling, saving and deleting run as jobs on worker_; each job
 * returns an Outcome with the presets read anew, their names and any error, and finish() puts it
 * into the window on the UI thread. running_ admits one job at a time: a fill requested meanwhile
 * is remembered in fillPending_, while Save and Delete clicks are ignored. Loading needs no job,
 * since it reads the snapshot in presets_.
 */
#include "equalizer/ui/PresetWindow.h"

#include "equalizer/ui/EqualizerWindow.h"
#include "ui/Messages.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QScreen>
#include <QStringListModel>
#include <QTimer>

using namespace velmora;

namespace {
constexpr int kTop = ui::TitlePanel::kHeight;
// A run of the worker longer than this shows Save and Delete disabled.
constexpr int kBusyLookMs = 100;

QPushButton* makeButton(const QString& text, QWidget* parent, QRect place) {
    auto* b = new QPushButton(text, parent);
    // Places are given from the top of the whole window; taking off the title panel's height turns
    // them into coordinates within the body.
    b->setGeometry(place.translated(0, -kTop));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

PresetWindow::PresetWindow(EqualizerWindow* equalizer, std::filesystem::path file, QWidget* parent)
    : ToolWindow("Preset", QSize(239, 220), true, parent), equalizer_(equalizer),
      store_(std::move(file)) {
    setObjectName("FormPreset");
    setStyleSheet("PresetWindow { background: black; } #lblName { color: white; }");
    QWidget* b = body();
    lblName = new QLabel("Name", b);
    lblName->setObjectName("lblName");
    lblName->setGeometry(QRect(8, 33, 34, 16).translated(0, -kTop));
    PresetName = new QLineEdit(QString::fromUtf8(equalizer::kUnnamedPreset), b);
    PresetName->setObjectName("PresetName");
    PresetName->setGeometry(QRect(44, 31, 187, 20).translated(0, -kTop));
    model_ = new QStringListModel(this);
    PresetList = new QListView(b);
    PresetList->setObjectName("PresetList");
    PresetList->setModel(model_);
    // String list items are editable by default; an edit in the view would change only the model,
    // not presets_ or the file.
    PresetList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PresetList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line of text: the view lays out 100,000 rows at once.
    PresetList->setUniformItemSizes(true);
    PresetList->setGeometry(QRect(8, 55, 137, 161).translated(0, -kTop));
    btnLoad = makeButton("Load", b, QRect(156, 55, 75, 25));
    btnSave = makeButton("Save", b, QRect(156, 85, 75, 25));
    btnDelete = makeButton("Delete", b, QRect(156, 115, 75, 25));
    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    busyLook_ = new QTimer(this);
    // Fires at most once per job, and finish() stops it, so a job shorter than the interval never
    // makes the buttons flicker. Until it fires, running_ alone turns clicks away.
    busyLook_->setSingleShot(true);
    busyLook_->setInterval(kBusyLookMs);
    connect(busyLook_, &QTimer::timeout, this, [this] {
        btnSave->setEnabled(false);
        btnDelete->setEnabled(false);
    });
}

// Destroying a std::thread that is still joinable ends the program, so the join is needed; closing
// the window can therefore wait for a running job.
PresetWindow::~PresetWindow() {
    // A save or delete under way finishes; its result is not shown.
    if (worker_.joinable()) worker_.join();
}

void PresetWindow::showEvent(QShowEvent* event) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + s.width() / 2 - width() / 2, s.y() + s.height() / 2 - height() / 2);
    }
    FillList();
    ToolWindow::showEvent(event);
}

int PresetWindow::rowCount() const {
    return model_->rowCount();
}

QString PresetWindow::rowText(int row) const {
    return model_->data(model_->index(row), Qt::DisplayRole).toString();
}

void PresetWindow::selectRow(int row) {
    PresetList->setCurrentIndex(model_->index(row));
}

int PresetWindow::selectedRow() const {
    const QModelIndex current = PresetList->currentIndex();
    // The current index can outlive the selection, for example after a row is deselected, so both
    // are checked.
    if (!current.isValid() || !PresetList->selectionModel()->isSelected(current)) return -1;
    return current.row();
}

// Call only while running_ is false: assigning to a worker_ that is still joinable would end the
// program. finish() joins before it clears the flag, which keeps this true. The job runs off the
// UI thread and must not touch widgets.
void PresetWindow::runOnWorker(Job job) {
    running_ = true;
    busyLook_->start();
    worker_ = std::thread([this, job = std::move(job)] {
        Outcome outcome = job();
        // Queued to the UI thread; dropped if the window is gone by then
        // (its destructor joins this thread first).
        QMetaObject::invokeMethod(
            this, [this, outcome = std::move(outcome)]() mutable { finish(std::move(outcome)); },
            Qt::QueuedConnection);
    });
}

void PresetWindow::finish(Outcome outcome) {
    if (worker_.joinable()) worker_.join(); // it has posted its result: it is ending
    // Cleared before the pending fill below; otherwise FillList() would only set fillPending_
    // again and start nothing.
    running_ = false;
    busyLook_->stop();
    btnSave->setEnabled(true);
    btnDelete->setEnabled(true);
    // The snapshot and the names change together, so list row r is (*presets_)[r], which loading
    // relies on.
    presets_ = std::move(outcome.presets);
    model_->setStringList(outcome.names);
    if (!outcome.error.empty()) reportFailure(outcome.error);
    emit listFilled();
    if (fillPending_) {
        // However many fills were requested during the job, one more reading answers them.
        fillPending_ = false;
        FillList();
    }
}

namespace {

// The list's names, made on the worker.
QStringList namesOf(const std::vector<equalizer::Preset>& presets) {
    QStringList names;
    names.reserve(qsizetype(presets.size()));
    for (const equalizer::Preset& p : presets)
        names.push_back(QString::fromStdString(p.name));
    return names;
}

} // namespace

void PresetWindow::FillList() {
    if (running_) {
        fillPending_ = true;
        return;
    }
    // Without a file there is no job, but the signal is still sent, so a listener hears of the
    // emptied list too.
    if (store_.path().empty()) {
        presets_.reset();
        model_->setStringList({});
        emit listFilled();
        return;
    }
    runOnWorker([store = store_] {
        auto presets = std::make_shared<const Presets>(store.loadAll());
        QStringList names = namesOf(*presets);
        return Outcome{std::move(presets), std::move(names), {}};
    });
}

void PresetWindow::reportFailure(const std::string& reason) {
    ui::showMessage(QMessageBox::Warning,
                    "Can not save the presets: " + QString::fromStdString(reason), this);
}

void PresetWindow::btnLoadClick() {
    const int row = selectedRow();
    // Loading is allowed while a job runs: the list and presets_ stay as they were until finish()
    // replaces both.
    if (row < 0 || !equalizer_ || !presets_ || row >= int(presets_->size())) return;
    const equalizer::Preset& p = (*presets_)[std::size_t(row)];
    PresetName->setText(rowText(row));
    // Each slider's own handler applies its change; the gain slider stays.
    for (int j = 0; j < equalizer::kBandCount; ++j)
        equalizer_->bandSliders[std::size_t(j)]->setValue(p.bands[std::size_t(j)]);
    equalizer_->Trackbar11->setValue(p.reverb);
}

void PresetWindow::btnSaveClick() {
    if (!equalizer_ || store_.path().empty() || running_) return;
    const equalizer::SliderPositions s = equalizer_->sliderPositions();
    equalizer::Preset p;
    p.name = PresetName->text().toStdString();
    p.bands = s.bands;
    p.reverb = s.reverb;
    // The job shares ownership of the snapshot, so the rows stay alive and unchanged while it
    // reads them. It is mutable because save() is not const and works on the captured copy of the
    // store.
    runOnWorker([store = store_, shown = presets_, p]() mutable {
        // The rows as the list shows them.
        std::vector<std::string> rows;
        if (shown) {
            rows.reserve(shown->size());
            for (const equalizer::Preset& row : *shown)
                rows.push_back(row.name);
        }
        Outcome outcome;
        // The returned bool is not needed, as the error text carries the failure. The file is read
        // again even then, so the list shows what that reading gives, not what was attempted.
        store.save(rows, p, &outcome.error);
        outcome.presets = std::make_shared<const Presets>(store.loadAll());
        outcome.names = namesOf(*outcome.presets);
        return outcome;
    });
}

void PresetWindow::btnDeleteClick() {
    const int row = selectedRow();
    if (row < 0 || store_.path().empty() || running_) return;
    // The row count is taken here on the UI thread, as the job must not ask the model. List rows
    // count from 0 and presets from 1, so row 0 removes preset 1.
    runOnWorker([store = store_, count = rowCount(), row]() mutable {
        Outcome outcome;
        store.remove(count, row + 1, &outcome.error);
        outcome.presets = std::make_shared<const Presets>(store.loadAll());
        outcome.names = namesOf(*outcome.presets);
        return outcome;
    });
}
