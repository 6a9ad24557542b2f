/*
 * Builds the radio tab and carries a station from the Connect button to the player. Connect checks
 * the proxy text, stops the current playback and starts the connection's worker. The worker's
 * reports come back through queued signals and update labels_, and streamReady hands the opened
 * stream to the player. While the tab is shown, a timer reads the station's title again and writes
 * it to the same labels_. stream_ ties that title to the player's channel, so it is not read once
 * something else plays.
 */
#include "options/ui/RadioPage.h"

#include "audio/net/Icy.h"
#include "options/radio/RadioConnection.h"
#include "player/Player.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::options {

using namespace radio;

namespace {

QLabel* centredLabel(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

} // namespace

RadioPage::RadioPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabRadio", parent), player_(context.player) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);

    auto* playing = new QGroupBox("Currently Playling:", this);
    playing->setObjectName("GroupBoxPlaying");
    auto* playingLayout = new QVBoxLayout(playing);
    playingLayout->setContentsMargins(4, 2, 4, 2);
    playingLayout->setSpacing(1);
    LbDetails = centredLabel("LbDetails", QString(), playing);
    LbState = centredLabel("LbState", "not playing", playing);
    lbTransfer = centredLabel("lbTransfer", QString(), playing);
    for (QLabel* l : {LbDetails, LbState, lbTransfer})
        playingLayout->addWidget(l);
    layout->addWidget(playing, 1);

    auto* proxy = new QGroupBox("Proxy Server", this);
    proxy->setObjectName("GroupBoxProxy");
    auto* grid = new QGridLayout(proxy);
    grid->setContentsMargins(4, 2, 4, 4);
    grid->setSpacing(3);
    ed_ProxyServer = new QLineEdit("proxy.localdomain:3128", proxy);
    ed_ProxyServer->setObjectName("ed_ProxyServer");
    ed_ProxyServer->setToolTip("(user:pass@]server:port");
    cbDirectConnection = new QCheckBox("Direct Connection", proxy);
    cbDirectConnection->setObjectName("cbDirectConnection");
    cbDirectConnection->setToolTip("Proxy/Direct");
    cbDirectConnection->setChecked(true);
    ChoixOnlinePl = new QComboBox(proxy);
    ChoixOnlinePl->setObjectName("ChoixOnlinePl");
    ChoixOnlinePl->setEditable(true);
    // Typed addresses are not added to the list, so the entries collected at Connect remain the
    // presets.
    ChoixOnlinePl->setInsertPolicy(QComboBox::NoInsert);
    for (const char* address : kStationPresets)
        ChoixOnlinePl->addItem(address);
    ChoixOnlinePl->setCurrentIndex(0);
    ServerChoice = new QPushButton("Connect", proxy);
    ServerChoice->setObjectName("ServerChoice");
    ServerChoice->setToolTip("Connect");
    grid->addWidget(ed_ProxyServer, 0, 0);
    grid->addWidget(cbDirectConnection, 0, 1);
    grid->addWidget(ChoixOnlinePl, 1, 0);
    grid->addWidget(ServerChoice, 1, 1);
    grid->setColumnStretch(0, 1);
    layout->addWidget(proxy);

    connect(cbDirectConnection, &QCheckBox::clicked, this, &RadioPage::cbDirectConnectionClick);
    connect(ServerChoice, &QPushButton::clicked, this, &RadioPage::ServerChoiceClick);

    // Without a player connection_ stays null, and Connect is refused with a beep.
    if (player_) {
        connection_ = std::make_unique<RadioConnection>(player_->engine());
        // Queued: the reports come from the worker's and the download's
        // threads and are shown on this one.
        connect(connection_.get(), &RadioConnection::report, this, &RadioPage::report,
                Qt::QueuedConnection);
        connect(connection_.get(), &RadioConnection::streamReady, this, &RadioPage::streamReady,
                Qt::QueuedConnection);
    }
    // Only prepared here; pageShown starts the timer and pageHidden stops it.
    titleTimer_.setInterval(kTitleRefreshMs);
    connect(&titleTimer_, &QTimer::timeout, this, &RadioPage::refreshTitle);
}

// The worker is cancelled and waited for before the page's labels go.
RadioPage::~RadioPage() = default;

bool RadioPage::connecting() const {
    return connection_ && connection_->running();
}

void RadioPage::pageShown() {
    // Read at once, as the timer's first tick comes only after a full interval.
    refreshTitle();
    titleTimer_.start();
}

void RadioPage::pageHidden() {
    titleTimer_.stop();
}

// A null pointer stands for the direct connection; otherwise the engine gets the text last
// accepted by Connect, not what is being typed in the field.
void RadioPage::applyProxy() {
    if (!player_) return;
    player_->engine().setConfigPtr(audio::ConfigOption::NetProxy,
                                   cbDirectConnection->isChecked() ? nullptr : proxy_.c_str());
}

void RadioPage::cbDirectConnectionClick() {
    applyProxy();
}

// The proxy text is checked and kept first, even with the direct connection ticked, so a faulty
// text stops Connect in either case.
void RadioPage::ServerChoiceClick() {
    const std::string typed = ed_ProxyServer->text().toStdString();
    if (const auto problem = proxyProblem(typed)) {
        ui::showMessage(QMessageBox::Warning, QString::fromStdString(*problem), this);
        return;
    }
    proxy_ = typed;
    // A proxy set earlier now uses the new text.
    if (!cbDirectConnection->isChecked()) applyProxy();
    // Tested before playback is touched, so a refused click leaves the current track playing. The
    // proxy text has been taken over by then.
    if (!connection_ || connection_->running()) {
        QApplication::beep();
        emit connectRefused();
        return;
    }
    std::vector<std::string> entries;
    for (int i = 0; i < ChoixOnlinePl->count(); ++i)
        entries.push_back(ChoixOnlinePl->itemText(i).toStdString());
    // Whatever plays stops and goes before the station is opened.
    player_->stop();
    player_->release();
    // Forgets the previous station, so refreshTitle does nothing until streamReady sets a new
    // channel.
    stream_ = 0;
    const auto address = connectAddress(entries, ChoixOnlinePl->currentText().toStdString());
    // No worker runs for an unusable address. The two reports are made directly instead,
    // connecting and then failed, so the labels and any message come about through the same path
    // as a worker's failure. Playback has already been stopped.
    if (!address) {
        report(int(ReportCode::Connecting), 0, {});
        report(int(ReportCode::Failed), int(audio::ErrorCode::FileOpen), {});
        return;
    }
    connection_->start(*address);
}

// The code travels as a plain int and is turned back into a ReportCode here. applyReport updates
// labels_ and may return a message; the labels are refreshed first, so they are current while the
// message box is open.
void RadioPage::report(int code, int value, const QString& text) {
    const auto message = applyReport(labels_, {ReportCode(code), value, text.toStdString()});
    showLabels();
    if (message) ui::showMessage(QMessageBox::NoIcon, QString::fromStdString(*message), this);
}

void RadioPage::streamReady() {
    // A zero handle means there is nothing to play, and the player and stream_ are left as they
    // are.
    const audio::Handle stream = connection_->takeStream();
    if (stream == 0) return;
    player_->playStream(stream);
    // The player plays the station through its tempo stream: that channel is
    // the one whose title is read again.
    stream_ = player_->channel();
}

void RadioPage::showLabels() {
    LbDetails->setText(QString::fromStdString(labels_.details));
    LbState->setText(QString::fromStdString(labels_.state));
    lbTransfer->setText(QString::fromStdString(labels_.transfer));
}

void RadioPage::refreshTitle() {
    // A station's title changes as it plays; read it again while it is the
    // player's channel.
    if (!player_ || stream_ == 0 || player_->channel() != stream_) return;
    // The tags may be missing, or may hold no title; in both cases the text shown so far stays.
    const auto meta = player_->engine().channelGetTags(stream_, audio::TagType::Meta);
    if (!meta) return;
    const auto title = audio::net::streamTitleOf(*meta);
    // An unchanged title is skipped, so the labels are not set again at each tick.
    if (!title || *title == labels_.details) return;
    labels_.details = *title;
    showLabels();
}

} // namespace velmora::options
