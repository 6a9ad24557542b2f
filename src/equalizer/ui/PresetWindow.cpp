/*
 * Builds the preset dialog and ties its three buttons to the preset store and the equalizer's
 * sliders. The list is the link between them: row n stands for preset n + 1 in the store, and both
 * Load and Delete address a preset only by that position. FillList therefore rebuilds the list on
 * each show and after a Save or Delete, so that rows and presets stay in step. Sliders are read
 * together through sliderPositions() when saving and moved one by one when loading.
 */
#include "equalizer/ui/PresetWindow.h"

#include "equalizer/ui/EqualizerWindow.h"
#include "ui/Messages.h"

#include <QGuiApplication>
#include <QScreen>

using namespace velmora;

namespace {
// Rectangles below are written in window coordinates, title bar included; shifting them up by this
// height gives positions inside body().
constexpr int kTop = ui::TitlePanel::kHeight;

QPushButton* makeButton(const QString& text, QWidget* parent, QRect place) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(place.translated(0, -kTop));
    // Clicking a button leaves the keyboard focus where it was, for instance in the name field.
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
    PresetList = new QListWidget(b);
    PresetList->setObjectName("PresetList");
    PresetList->setSelectionMode(QAbstractItemView::SingleSelection);
    PresetList->setGeometry(QRect(8, 55, 137, 161).translated(0, -kTop));
    btnLoad = makeButton("Load", b, QRect(156, 55, 75, 25));
    btnSave = makeButton("Save", b, QRect(156, 85, 75, 25));
    btnDelete = makeButton("Delete", b, QRect(156, 115, 75, 25));
    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
}

void PresetWindow::showEvent(QShowEvent* event) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // The screen's own origin is added because a primary screen need not start at 0,0. A 239 x
        // 220 window on a 1920 x 1080 screen at the origin lands at 960 - 119 = 841 and 540 - 110
        // = 430.
        move(s.x() + s.width() / 2 - width() / 2, s.y() + s.height() / 2 - height() / 2);
    }
    FillList();
    ToolWindow::showEvent(event);
}

std::vector<std::string> PresetWindow::rows() const {
    std::vector<std::string> out;
    out.reserve(std::size_t(PresetList->count()));
    for (int r = 0; r < PresetList->count(); ++r)
        out.push_back(PresetList->item(r)->text().toStdString());
    return out;
}

void PresetWindow::FillList() {
    PresetList->clear();
    if (store_.path().empty()) return;
    for (const std::string& name : store_.names())
        PresetList->addItem(QString::fromStdString(name));
}

void PresetWindow::reportFailure(const std::string& reason) {
    ui::showMessage(QMessageBox::Warning,
                    "Can not save the presets: " + QString::fromStdString(reason), this);
}

void PresetWindow::btnLoadClick() {
    const int row = PresetList->currentRow();
    // The row test comes first, since currentItem() is null without a current row. A current row
    // may still be unselected, and then nothing is loaded.
    if (row < 0 || !PresetList->currentItem()->isSelected() || !equalizer_) return;
    const equalizer::Preset p = store_.load(row + 1);
    PresetName->setText(PresetList->item(row)->text());
    // Each slider's own handler applies its change; the gain slider stays.
    for (int j = 0; j < equalizer::kBandCount; ++j)
        equalizer_->bandSliders[std::size_t(j)]->setValue(p.bands[std::size_t(j)]);
    equalizer_->Trackbar11->setValue(p.reverb);
}

void PresetWindow::btnSaveClick() {
    if (!equalizer_ || store_.path().empty()) return;
    const equalizer::SliderPositions s = equalizer_->sliderPositions();
    equalizer::Preset p;
    p.name = PresetName->text().toStdString();
    p.bands = s.bands;
    p.reverb = s.reverb;
    std::string error;
    if (!store_.save(rows(), p, &error)) reportFailure(error);
    // Runs after a failure too, so the list shows the store's names and not the attempted change.
    FillList();
}

void PresetWindow::btnDeleteClick() {
    const int row = PresetList->currentRow();
    if (row < 0 || !PresetList->currentItem()->isSelected() || store_.path().empty()) return;
    std::string error;
    if (!store_.remove(PresetList->count(), row + 1, &error)) reportFailure(error);
    FillList();
}
