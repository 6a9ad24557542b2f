#pragma once
// The preset dialog: borderless, 239 x 220, black, opened at the centre of
// the screen. Named sets of the equalizer's band and reverb positions in
// eqpreset.ini (equalizer/PresetFile): Load moves the equalizer's sliders,
// Save stores them under the typed name, Delete removes the selected one.
//
// The file may hold very many presets: reading it, saving and deleting run
// on a worker thread, one at a time, and the list (a model over the names,
// not an item per row) is filled when the worker hands its result back. The
// UI thread never waits for the file; Load takes the values read with the
// list. While the worker runs, Save and Delete do nothing (after 100 ms they
// are shown disabled); a FillList asked meanwhile runs after it. Closing the
// window's owner waits for a save under way, so it is never cut off.

#include "equalizer/PresetFile.h"
#include "ui/ToolWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QStringListModel;
class QTimer;

class EqualizerWindow;

class PresetWindow : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    // file: eqpreset.ini in the program's folder. Without an equalizer,
    // Load and Save have no sliders to use and do nothing.
    explicit PresetWindow(EqualizerWindow* equalizer = nullptr, std::filesystem::path file = {},
                          QWidget* parent = nullptr);
    ~PresetWindow() override;

    // The list again from the file (on show and after Save and Delete); the
    // list changes when the worker is done (listFilled).
    void FillList();
    void btnLoadClick();
    void btnSaveClick();
    void btnDeleteClick();

    // The list as shown.
    int rowCount() const;
    QString rowText(int row) const;
    void selectRow(int row);
    // True while the file is read or written (or a reading waits for it).
    bool busy() const { return running_ || fillPending_; }

    QLabel* lblName;
    QLineEdit* PresetName;
    QListView* PresetList;
    QPushButton* btnLoad;
    QPushButton* btnSave;
    QPushButton* btnDelete;

signals:
    // The list has been filled from the worker's result.
    void listFilled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    using Presets = std::vector<velmora::equalizer::Preset>;
    struct Outcome {
        std::shared_ptr<const Presets> presets;
        QStringList names;
        std::string error; // a failed save or delete
    };
    using Job = std::function<Outcome()>;

    // Runs job on the worker (nothing else may run).
    void runOnWorker(Job job);
    void finish(Outcome outcome);
    int selectedRow() const;
    void reportFailure(const std::string& reason);

    EqualizerWindow* equalizer_;
    velmora::equalizer::PresetStore store_;
    QStringListModel* model_;
    // The presets the list shows (names and values, as last read).
    std::shared_ptr<const Presets> presets_;
    bool running_ = false;
    bool fillPending_ = false;
    QTimer* busyLook_; // shows Save and Delete disabled during a long run
    std::thread worker_;
};
