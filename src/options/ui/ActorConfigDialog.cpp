/*
 * Builds a settings form from a list of actor parameters and puts each edit into effect at once.
 * An editor's signal reaches changed with the parameter's index; changed normalises the value,
 * stores it in params_ and passes that one setting to apply_. When the dialog ends, done writes
 * the whole set to the settings file, whatever the result, so cancelling does not undo anything.
 * The signal handlers hold indexes into params_, so the vector must not be reordered or shortened
 * after construction.
 */
#include "options/ui/ActorConfigDialog.h"

#include "options/ui/SettingsDialogFrame.h"
#include "ui/Messages.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace velmora::options {

using vis::plugins::ActorParam;
using vis::plugins::ParamEditor;
namespace vp = vis::plugins;

namespace {

// Text that is not a colour gives black. The value is laid out as 0xRRGGBB: 0xFF8000 splits into
// 255, 128 and 0.
QColor colourOfText(const std::string& text) {
    const std::uint32_t rgb = vp::colourOf(text).value_or(0);
    return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

void paintSwatch(QPushButton* swatch, const std::string& value) {
    QPixmap chip(14, 14);
    chip.fill(colourOfText(value));
    swatch->setIcon(QIcon(chip));
    swatch->setText(QString::fromStdString(value));
}

// A number range for a spin box: the actor's, or every value of the type.
void setIntegerRange(QSpinBox* spin, const ActorParam& p) {
    if (p.ranged) {
        // Rounds inwards so that the box offers only whole numbers inside the actor's range: 0.5
        // to 9.5 becomes 1 to 9.
        spin->setRange(int(std::ceil(p.minimum)), int(std::floor(p.maximum)));
        // A step such as 0.25 would round to 0 and leave the arrows without effect, hence the
        // minimum of 1.
        spin->setSingleStep(std::max(1, int(std::lround(p.step))));
    } else {
        spin->setRange(INT_MIN, INT_MAX);
    }
}

void setRealRange(QDoubleSpinBox* spin, const ActorParam& p) {
    if (p.ranged) {
        // The decimals are set before the range because QDoubleSpinBox rounds its limits to the
        // current number of decimals. With the default of 2, a minimum of 0.001 would turn into 0
        // and stay there.
        spin->setDecimals(std::max(p.decimals, 1));
        spin->setRange(p.minimum, p.maximum);
        spin->setSingleStep(p.step);
    } else {
        spin->setDecimals(4);
        spin->setRange(-1e9, 1e9);
        spin->setSingleStep(0.1);
    }
}

} // namespace

// Gives each editor a name it can be found by as a child object: "speed" becomes "param:speed".
QString ActorConfigDialog::editorName(const std::string& param) {
    return "param:" + QString::fromStdString(param);
}

ActorConfigDialog::ActorConfigDialog(std::string actor, const QString& title,
                                     std::vector<ActorParam> params,
                                     std::filesystem::path settingsFile, Apply apply,
                                     QWidget* parent)
    : QDialog(parent), actor_(std::move(actor)), params_(std::move(params)),
      settingsFile_(std::move(settingsFile)), apply_(std::move(apply)) {
    setObjectName("actorConfig");
    setWindowTitle(title);
    auto* outer = new QVBoxLayout(this);
    auto* inner = new QWidget;
    auto* form = new QFormLayout(inner);
    for (std::size_t i = 0; i < params_.size(); ++i) {
        const ActorParam& p = params_[i];
        const QString label = QString::fromStdString(p.label);
        QWidget* editor = nullptr;
        switch (vp::editorFor(p)) {
        case ParamEditor::Check: {
            auto* box = new QCheckBox(label);
            // The first choice means off and the second on, so a parameter shown this way needs at
            // least two choices. Any value other than the first shows as ticked. The state is set
            // before the signal is connected, so opening the dialog applies nothing; the spin
            // boxes below keep the same order.
            box->setChecked(p.value != p.choices.front().value);
            connect(box, &QCheckBox::toggled, this,
                    [this, i](bool on) { changed(i, params_[i].choices[on ? 1 : 0].value); });
            form->addRow(QString(), box);
            editor = box;
            break;
        }
        case ParamEditor::Choice: {
            auto* list = new QComboBox;
            for (const ActorParam::Choice& choice : p.choices)
                list->addItem(QString::fromStdString(choice.label));
            const auto at = std::find_if(p.choices.begin(), p.choices.end(),
                                         [&](const auto& c) { return c.value == p.value; });
            // A value that matches no choice leaves the list without a selection, where showing
            // the first entry would suggest a setting that is not in force.
            list->setCurrentIndex(at == p.choices.end() ? -1 : int(at - p.choices.begin()));
            // activated fires only when the user picks an entry, not when the code sets the index.
            connect(list, &QComboBox::activated, this, [this, i](int index) {
                if (index >= 0 && std::size_t(index) < params_[i].choices.size())
                    changed(i, params_[i].choices[std::size_t(index)].value);
            });
            form->addRow(label, list);
            editor = list;
            break;
        }
        case ParamEditor::Number: {
            auto* spin = new QSpinBox;
            setIntegerRange(spin, p);
            // A value that is not an integer shows as 0, or as the nearest limit when 0 is out of
            // range. The stored text stays as it was until the user changes the box.
            spin->setValue(vp::integerOf(p.value).value_or(0));
            connect(spin, &QSpinBox::valueChanged, this,
                    [this, i](int v) { changed(i, vp::integerText(v)); });
            form->addRow(label, spin);
            editor = spin;
            break;
        }
        case ParamEditor::Real: {
            auto* spin = new QDoubleSpinBox;
            setRealRange(spin, p);
            spin->setValue(vp::realOf(p.value).value_or(0));
            // The parameter's type goes along because the text written for a number depends on it.
            connect(spin, &QDoubleSpinBox::valueChanged, this,
                    [this, i](double v) { changed(i, vp::realText(v, params_[i].type)); });
            form->addRow(label, spin);
            editor = spin;
            break;
        }
        case ParamEditor::Text: {
            auto* line = new QLineEdit(QString::fromStdString(p.value));
            // textEdited reports only the user's typing, and does so on each change, so the actor
            // gets every intermediate text that normalise accepts.
            connect(line, &QLineEdit::textEdited, this,
                    [this, i](const QString& text) { changed(i, text.toStdString()); });
            form->addRow(label, line);
            editor = line;
            break;
        }
        case ParamEditor::Colour: {
            auto* swatch = new QPushButton;
            paintSwatch(swatch, p.value);
            connect(swatch, &QPushButton::clicked, this,
                    [this, i, swatch] { chooseColour(i, swatch); });
            form->addRow(label, swatch);
            editor = swatch;
            break;
        }
        }
        // Each case above has to set editor; a new one that leaves it null would crash here.
        editor->setObjectName(editorName(p.name));
        if (!p.hint.empty()) editor->setToolTip(QString::fromStdString(p.hint));
    }
    if (params_.empty()) {
        auto* none = new QLabel("This actor has no settings.");
        none->setObjectName("noSettings");
        form->addRow(none);
    }
    frameSettingsForm(*this, *outer, inner, 280);
}

// The one place where a value in params_ changes. A value that normalise refuses leaves the old
// one in force, and one that comes out equal to the stored value is not applied again. The
// editor's display is not touched here.
void ActorConfigDialog::changed(std::size_t index, const std::string& value) {
    ActorParam& p = params_[index];
    const std::optional<std::string> taken = vp::normalise(p, value);
    if (!taken || *taken == p.value) return;
    p.value = *taken;
    if (apply_) apply_({{p.name, p.value}});
}

void ActorConfigDialog::chooseColour(std::size_t index, QPushButton* swatch) {
    // A chooser of the dialog's own (not the static one), so it stays a
    // child of this dialog and ends with it.
    auto* chooser = new QColorDialog(colourOfText(params_[index].value), this);
    chooser->setObjectName("colourChooser");
    // Each click creates a new chooser; without this attribute closed ones would pile up as
    // children until the dialog ends.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &QColorDialog::colorSelected, this, [this, index, swatch](const QColor& c) {
        // rgb() carries the alpha in its top byte, so the mask turns 0xFFFF8000 into 0xFF8000.
        changed(index, vp::colourText(std::uint32_t(c.rgb()) & 0xFFFFFFu));
        // Painted from the stored value and not from c, so the button shows what was really taken,
        // even if the new colour was refused.
        paintSwatch(swatch, params_[index].value);
    });
    // open returns at once, so the result arrives through the signal above; colorSelected is not
    // sent when the chooser is cancelled.
    chooser->open();
}

// Accepting, rejecting and closing the window all pass through here, which makes it the single
// place to save. A failed save is reported but does not keep the dialog open, and an actor without
// parameters writes no file.
void ActorConfigDialog::done(int result) {
    std::string error;
    if (!params_.empty() &&
        !vp::saveActorSettings(settingsFile_, actor_, vp::settingsOf(params_), &error))
        ui::showMessage(QMessageBox::Warning,
                        "The settings of " + windowTitle() +
                            " could not be kept: " + QString::fromStdString(error) +
                            "\nThey are used until the actor starts again.",
                        this);
    QDialog::done(result);
}

} // namespace velmora::options
