#pragma once
// The options window's "Music Ripper" tab: converts one playable file (one
// chosen with Open, or the playlist's focused row) into a WAV, MP3 or Ogg
// Vorbis file. The conversion runs on a worker thread of its own, so the
// windows stay usable and the player keeps playing; its progress reaches
// the tab as queued calls.

#include "options/convert/Converter.h"
#include "options/ui/OptionsPage.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace velmora::options {

class RipperPage : public OptionsPage {
    Q_OBJECT
public:
    explicit RipperPage(const OptionsContext& context, QWidget* parent = nullptr);
    // A conversion still running is cancelled and waited for: its file is
    // removed, never left half written.
    ~RipperPage() override;

    // What the save dialog gave: the chosen path and its filter entry
    // (1 WAV, 2 MP3, 3 Ogg); nullopt when it was cancelled.
    struct Destination {
        QString path;
        int filter = 1;
    };
    using OpenChooser = std::function<std::optional<QString>()>;
    using SaveChooser = std::function<std::optional<Destination>()>;
    // Replace the file dialogs (tests).
    void setOpenChooser(OpenChooser chooser) { openChooser_ = std::move(chooser); }
    void setSaveChooser(SaveChooser chooser) { saveChooser_ = std::move(chooser); }

    void openClick();
    void playlistClick(); // the playlist's focused row becomes the source
    void ripClick();
    void cancelClick();
    bool converting() const { return thread_ != nullptr; }
    // Blocks until the running conversion has ended (tests, shutdown).
    void waitForConversion();

    QLineEdit* sourceEdit() const { return source_; }
    QLineEdit* destinationEdit() const { return destination_; }
    QComboBox* bitsBox() const { return bits_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* statusLabel() const { return status_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* ripButton() const { return rip_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    // The conversion has ended and the tab shows its outcome.
    void conversionFinished(velmora::options::ConvertOutcome outcome);

private:
    void showProgress(const ConvertProgress& progress);
    void finish(const ConvertResult& result);
    void setIdle(bool idle);
    audio::Engine& engine();

    player::Player* player_;
    std::filesystem::path appDir_;
    std::unique_ptr<audio::Engine> ownEngine_; // without a player (tests)
    OpenChooser openChooser_;
    SaveChooser saveChooser_;
    QThread* thread_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel_flag_;
    QLineEdit* source_;
    QLineEdit* destination_;
    QComboBox* bits_;
    QProgressBar* progress_;
    QLabel* status_;
    QPushButton* open_;
    QPushButton* fromPlaylist_;
    QPushButton* rip_;
    QPushButton* cancel_;
};

} // namespace velmora::options
