// The main window's recorder strip: one input of the default recording
// device recorded into a WAV file (in a wave format the user chooses), an
// MP3 file (through lame) or an Ogg Vorbis file (through oggenc), played
// back or cleared afterwards.

#include "app/MainWindow.h"

#include "app/RecordingFileName.h"
#include "audio/encode/StreamCheck.h"
#include "ui/Messages.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace velmora;

namespace {

// A file name as one word of an encoder's command line: the words are split
// as a shell splits them (never by a shell), so the name goes in double
// quotes with its own quotes and backslashes escaped.
std::string quotedWord(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

MainWindow::RecordingTarget MainWindow::chooseRecordingFileDialog() {
    QFileDialog dialog(this, "Save Recorded", recordingsFolder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({"wav(*.wav)", "mp3(*.mp3)", "ogg(*.ogg)"});
    dialog.setDefaultSuffix("wav");
    // A name typed without a suffix gets the chosen type's.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const int entry = int(dialog.nameFilters().indexOf(filter)) + 1;
        dialog.setDefaultSuffix(QString(app::recordingSuffix(entry)).mid(1));
    });
    dialog.selectFile("rec001");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const int entry = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    return {dialog.selectedFiles().first(), entry < 1 ? 1 : entry};
}

void MainWindow::installWaveFormatChooser() {
    engine_.setWaveFormatChooser(
        [this](const std::vector<audio::encode::WaveFormatChoice>& choices,
               const std::string&) -> std::optional<audio::encode::WaveFormat> {
            if (choices.empty()) return std::nullopt;
            QStringList names;
            for (const auto& choice : choices)
                names << QString::fromStdString(choice.name);
            bool ok = false;
            const QString picked =
                QInputDialog::getItem(this, "Velmora", "Wave format:", names, 0, false, &ok);
            if (!ok) return std::nullopt;
            return choices[std::size_t(names.indexOf(picked))].format;
        });
}

void MainWindow::cbInputsChange(int index) {
    if (index < 0) return;
    recordInput = index;
    for (int input = 0; engine_.recordSetInput(input, audio::InputFlags::Off, -1.0f); ++input) {
    }
    engine_.recordSetInput(recordInput, audio::InputFlags::On, -1.0f);
}

void MainWindow::btnRecClick() {
    // A recorder switched off at start: a microphone plugged in since then is
    // found now; otherwise the user is told why nothing records.
    if (!recorderProblem.isEmpty() && (outputMissing || !initRecording())) {
        ui::showMessage(QMessageBox::Critical, recorderProblem, this);
        return;
    }
    // A capture that ended by itself, clicked before its end was handled:
    // the click handles it (it never opens the save dialog for a new one).
    if (recordChannel != 0 && recordEncoder_ != 0 &&
        engine_.channelIsActive(recordChannel) == audio::ActiveState::Stopped) {
        recordingEnded(recordChannel);
        return;
    }
    if (recordChannel != 0 &&
        engine_.channelIsActive(recordChannel) != audio::ActiveState::Stopped) {
        stopRecording();
        btnRec->show();
        imgStopRecording->hide();
        progressBar->setEnabled(true);
        return;
    }
    startRecording();
    // The buttons swap whatever the start achieved.
    btnRec->hide();
    imgStopRecording->show();
    progressBar->setEnabled(false);
}

void MainWindow::startRecording() {
    const RecordingTarget target =
        chooseRecordingFile ? chooseRecordingFile() : chooseRecordingFileDialog();
    if (target.path.isEmpty()) return;
    if (recordedStream != 0) {
        engine_.streamFree(recordedStream);
        recordedStream = 0;
        btnPlayRec->setEnabled(false);
        btnClearRec->setEnabled(false);
    }
    // The capture goes on while its encoder takes data; it ends by itself when
    // the encoder program quits or its file cannot be written further (a full
    // disk). The callback runs on the capture thread: it reads the channel's
    // handle from this shared cell and, once, posts the end to this thread,
    // touching no window itself.
    struct Capture {
        std::atomic<audio::Handle> handle{0};
        std::atomic<bool> ended{false};
    };
    auto capture = std::make_shared<Capture>();
    recordChannel = engine_.recordStart(
        44100, 2, audio::ChannelFlags::RecordPause, [this, capture](const void*, std::uint32_t) {
            const audio::Handle h = capture->handle.load();
            if (h == 0 || engine_.encodeIsActive(h) != audio::ActiveState::Stopped) return true;
            if (!capture->ended.exchange(true))
                QMetaObject::invokeMethod(
                    this, [this, h] { recordingEnded(h); }, Qt::QueuedConnection);
            return false;
        });
    recordEncoder_ = 0;
    if (recordChannel == 0) {
        ui::showMessage(QMessageBox::Information, "Couldn't start recording!", this);
        return;
    }
    // The suffix follows the chosen type; blanks in the name become "_"
    // (the whole name, all of them).
    const QFileInfo chosen(QString::fromStdString(
        app::recordingFileName(target.path.toStdString(), target.filterEntry)));
    const QString name = chosen.fileName().replace(' ', '_');
    recordedFile_ = (chosen.absolutePath() + "/" + name).toStdString();

    auto freeCapture = [this] {
        engine_.channelStop(recordChannel);
        engine_.streamFree(recordChannel);
        recordChannel = 0;
    };
    if (target.filterEntry == 1) {
        const std::uint32_t size = engine_.encodeGetACMFormat(0, nullptr, 0, {}, {});
        std::vector<unsigned char> format(size ? size : 64);
        engine_.encodeGetACMFormat(recordChannel, format.data(), std::uint32_t(format.size()), {},
                                   audio::encode::FormatChoiceFlags::Default);
        // A cancelled choice leaves the capture paused, without an encoder.
        if (engine_.errorGetCode() == audio::ErrorCode::FormatChoiceCancelled) return;
        recordEncoder_ = engine_.encodeStartACMFile(
            recordChannel, format.data(), audio::encode::EncodeFlags::AutoFree, recordedFile_);
        if (recordEncoder_ == 0) {
            ui::showMessage(QMessageBox::Information, "Couldn't start encoder.", this);
            freeCapture();
            return;
        }
    } else {
        const std::string command =
            target.filterEntry == 2
                ? "lame.exe --alt-preset standard - " + quotedWord(recordedFile_)
                : "oggenc.exe -o " + quotedWord(recordedFile_) + " -";
        recordEncoder_ =
            engine_.encodeStart(recordChannel, command, audio::encode::EncodeFlags::AutoFree);
        if (recordEncoder_ == 0) {
            ui::showMessage(QMessageBox::Information, "Couldn't start encoding.", this);
            freeCapture();
            return;
        }
    }
    capture->handle.store(recordChannel);
    engine_.channelPlay(recordChannel, false);
    btnPlayRec->setEnabled(false);
    btnClearRec->setEnabled(false);
    lblTitle->setText("Recording...");
}

void MainWindow::stopRecording() {
    // Freeing the capture frees its encoder, which finishes the file.
    engine_.channelStop(recordChannel);
    engine_.streamFree(recordChannel);
    recordChannel = 0;
    recordEncoder_ = 0;
    recordedStream = engine_.streamCreateFile(recordedFile_, 0, 0, {});
    if (recordedStream != 0) {
        btnPlayRec->setEnabled(true);
    } else {
        ui::showMessage(QMessageBox::Critical, "Error creating stream from recorded data!", this);
    }
    lblTitle->setText("Stopped Recording");
    btnClearRec->setEnabled(true);
}

void MainWindow::recordingEnded(std::uint32_t channel) {
    // A stop or a new recording since the end was posted has dealt with it.
    if (channel == 0 || channel != recordChannel) return;
    // Finishing the encoder first gives its reason; a WAV file keeps the
    // sound that reached the disk, with its header's sizes set to it.
    std::string why;
    if (recordEncoder_ != 0 && engine_.encodeFinish(recordEncoder_, &why)) why.clear();
    recordEncoder_ = 0;
    // The encoder programs only say that they failed: a full disk is named
    // when it is the likely cause.
    const std::string noSpace = std::strerror(ENOSPC);
    if (why.find(noSpace) == std::string::npos &&
        audio::encode::fileSystemFull(std::filesystem::path(recordedFile_)))
        why = why.empty() ? noSpace : noSpace + " (" + why + ")";
    if (why.empty()) why = "the encoder stopped";
    stopRecording();
    btnRec->show();
    imgStopRecording->hide();
    progressBar->setEnabled(true);
    ui::showMessage(QMessageBox::Critical,
                    QString("Recording stopped: %1 cannot be written further (%2). The sound "
                            "recorded until then is kept.")
                        .arg(QString::fromStdString(recordedFile_), QString::fromStdString(why)),
                    this);
}

void MainWindow::btnPlayRecClick() {
    if (player_.channel() != 0) stopPlayback();
    if (recordedStream == 0) return;
    engine_.channelPlay(recordedStream, true);
    const std::uint64_t length = engine_.channelGetLength(recordedStream);
    recordedScale_ =
        player::progressForBytes(length == audio::kBadPosition ? 0 : std::int64_t(length));
    progressBar->setMaximum(recordedScale_.maximum);
    lblTitle->setText("Play recorded");
}

void MainWindow::btnClearRecClick() {
    engine_.channelStop(recordedStream);
    engine_.channelSetPosition(recordedStream, 0);
    engine_.streamFree(recordedStream);
    recordedStream = 0;
    progressBar->setValue(0);
    progressBar->setEnabled(false);
    btnPlayRec->setEnabled(false);
    btnClearRec->setEnabled(false);
    lblTitle->setText(kIdleTitle);
}
