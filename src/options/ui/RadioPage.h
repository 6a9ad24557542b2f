#pragma once
// The options window's "Radio" tab: plays an internet radio station through
// the player. "Connect" stops what plays and starts the radio worker
// (options/radio/RadioConnection), whose queued reports fill the three
// labels; the stream it opens becomes the player's channel (through a tempo
// stream, as a file's decoder does), so volume, equalizer, DSP plug-in,
// tempo, pitch, rate and the visuals act on it as on a file.

#include "options/radio/RadioRules.h"
#include "options/ui/OptionsPage.h"

#include <QTimer>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::options {

namespace radio {
class RadioConnection;
}

class RadioPage : public OptionsPage {
    Q_OBJECT
public:
    explicit RadioPage(const OptionsContext& context, QWidget* parent = nullptr);
    ~RadioPage() override;

    void pageShown() override;
    void pageHidden() override;

    // The handlers.
    void cbDirectConnectionClick();
    void ServerChoiceClick();

    bool connecting() const;
    const radio::Labels& labels() const { return labels_; }
    // How often the title of a playing station is read again.
    static constexpr int kTitleRefreshMs = 1000;

    QLabel* LbDetails;
    QLabel* LbState;
    QLabel* lbTransfer;
    QLineEdit* ed_ProxyServer;
    QCheckBox* cbDirectConnection;
    QComboBox* ChoixOnlinePl;
    QPushButton* ServerChoice;

signals:
    // Every Connect refused because a worker runs (the beep).
    void connectRefused();

private:
    void report(int code, int value, const QString& text);
    void streamReady();
    void showLabels();
    void refreshTitle();
    void applyProxy();

    player::Player* player_;
    std::unique_ptr<radio::RadioConnection> connection_;
    radio::Labels labels_;
    std::string proxy_;        // the proxy text in use, at most 99 characters
    std::uint32_t stream_ = 0; // the player's channel of the station it was given last
    QTimer titleTimer_;
};

} // namespace velmora::options
