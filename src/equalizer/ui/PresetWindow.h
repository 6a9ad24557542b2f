#pragma once
// The preset dialog: borderless, 239 x 220, black, opened at the centre of
// the screen. Named sets of the equalizer's band and reverb positions in
// eqpreset.ini (equalizer/PresetFile): Load moves the equalizer's sliders,
// Save stores them under the typed name, Delete removes the selected one.

#include "equalizer/PresetFile.h"
#include "ui/ToolWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>

class EqualizerWindow;

class PresetWindow : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    // file: eqpreset.ini in the program's folder. Without an equalizer,
    // Load and Save have no sliders to use and do nothing.
    explicit PresetWindow(EqualizerWindow* equalizer = nullptr, std::filesystem::path file = {},
                          QWidget* parent = nullptr);

    // The list again from the file (on show and after Save and Delete).
    void FillList();
    void btnLoadClick();
    void btnSaveClick();
    void btnDeleteClick();

    QLabel* lblName;
    QLineEdit* PresetName;
    QListWidget* PresetList;
    QPushButton* btnLoad;
    QPushButton* btnSave;
    QPushButton* btnDelete;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<std::string> rows() const;
    void reportFailure(const std::string& reason);

    EqualizerWindow* equalizer_;
    velmora::equalizer::PresetStore store_;
};
