// The "Color Options" and "Radio" tabs offscreen: the skin list and a skin
// change with its reset of hue and saturation, the swatches reaching the
// renderers, the equalizer and config.ini; the radio tab on a real player
// against a loopback station and servers that fail, with the UI thread's
// event loop measured while it connects.

#include "../audio/Fixtures.h"
#include "../audio_net/LoopbackServer.h"
#include "options/skins/SkinList.h"
#include "options/ui/ColorOptionsPage.h"
#include "options/ui/RadioPage.h"
#include "options/ui/SkinManager.h"
#include "player/Player.h"
#include "support/QtWait.h"
#include "support/TempDir.h"
#include "support/UiGapProbe.h"
#include "ui/Messages.h"
#include "vis/BuiltInVisuals.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

using namespace velmora;
using namespace velmora::options;
namespace fs = std::filesystem;

namespace {

ConfigReader configOf(const std::string& text) {
    return ConfigReader(ProfileFile::parse(text), ScreenSize{1280, 1024});
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A PNG file of a few bytes whose header says width x height (an empty
// IDAT: there are no pixels to decode, only the header to read).
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    const auto crc32 = [](const std::string& bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (const unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    const auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    const auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(std::uint32_t(data.size())) + type + data + be32(crc32(type + data));
    };
    // 8-bit RGB, no interlace.
    const std::string ihdr = be32(width) + be32(height) + std::string{8, 2, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "") +
           chunk("IEND", "");
}

class ColorPage : public ::testing::Test {
protected:
    void TearDown() override { ui::setMessagePresenter({}); }
    void SetUp() override {
        ui::setMessagePresenter([this](QMessageBox::Icon, const QString& text) { shown << text; });
        write(dir.path() / "Skins" / "Ocean" / "skin.qss", "QWidget { background: #ff0000; }");
        write(dir.path() / "Skins" / "Extra" / "Packed.asz", "QWidget { color: #00ff00; }");
        write(dir.path() / "Skins" / "Broken" / "skin.qss", "QWidget { color: #fff; ");
        setenv("XDG_DATA_DIRS", (dir.path() / "none").c_str(), 1);
    }
    std::unique_ptr<ColorOptionsPage> page(const std::string& config = {}) {
        const ConfigReader reader = configOf(config);
        return std::make_unique<ColorOptionsPage>(
            OptionsContext{reader, nullptr, &visuals, dir.path()});
    }
    QListWidgetItem* item(ColorOptionsPage& p, const std::string& name) {
        auto found = p.SkinBox->findItems(QString::fromStdString(name), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    test::TempDir dir{"velmora-colors"};
    vis::BuiltInVisuals visuals;
    QStringList shown; // the messages the page showed
};

} // namespace

TEST_F(ColorPage, AFirstStartShowsTheBuiltInSkinAndTheDefaultColours) {
    auto p = page();
    EXPECT_EQ(p->skinManager().skinName(), skins::kBuiltInStoredName);
    EXPECT_FALSE(qApp->styleSheet().isEmpty()); // the built-in look is on
    const ColourValue defaults[] = {0x000000, 0x808080, 0x00FFFF, 0xFFFF00, 0x0000FF, 0xFFFF00};
    for (int i = 0; i < ColorOptionsPage::kSwatches; ++i)
        EXPECT_EQ(p->swatchColour(i), defaults[i]) << i;
    EXPECT_EQ(visuals.spectrum.TopColor, 0x00FFFFu);
    EXPECT_EQ(visuals.circle.LineColor, 0xFFFF00u);
    EXPECT_EQ(p->checkedMode(), 1);
    EXPECT_TRUE(p->Modes[1]->isChecked());

    p->pageShown();
    QStringList names;
    for (int i = 0; i < p->SkinBox->count(); ++i)
        names << p->SkinBox->item(i)->text();
    EXPECT_EQ(names, (QStringList{"Broken", "Ocean", "Packed.asz", skins::kBuiltInShownName}));
}

TEST_F(ColorPage, ANewSkinResetsHueAndSaturationAndTheActiveOneChangesNothing) {
    auto p = page("[Options]\nLoadSkins=Ocean\nHue=120\nSaturation=30\n");
    EXPECT_EQ(p->skinManager().skinName(), "Ocean");
    EXPECT_EQ(p->sTrackBarHue->value(), 120);
    EXPECT_EQ(p->skinManager().saturation(), 30);
    EXPECT_EQ(qApp->styleSheet(), "QWidget { background: #1eff1e; }"); // red turned and paler
    p->pageShown();

    // The active skin and the placeholder change nothing.
    p->SkinBoxClick(item(*p, "Ocean"));
    EXPECT_EQ(p->skinManager().hue(), 120);

    // A skin that cannot load keeps the current one and its shift, and
    // says why.
    p->SkinBoxClick(item(*p, "Broken"));
    EXPECT_EQ(p->skinManager().skinName(), "Ocean");
    EXPECT_EQ(p->sTrackBarHue->value(), 120);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("The skin \"Broken\" cannot be use")) << shown[0].toStdString();
    shown.clear();

    // A packed skin of a subfolder loads, and hue and saturation go to 0.
    p->SkinBoxClick(item(*p, "Packed.asz"));
    EXPECT_EQ(p->skinManager().skinName(), "Packed.asz");
    EXPECT_EQ(p->sTrackBarHue->value(), 0);
    EXPECT_EQ(p->sTrackBarSat->value(), 0);
    EXPECT_EQ(qApp->styleSheet(), "QWidget { color: #00ff00; }");

    p->sTrackBarHue->setValue(120);
    EXPECT_EQ(qApp->styleSheet(), "QWidget { color: #0000ff; }");
    p->sTrackBarSat->setValue(256);
    EXPECT_EQ(qApp->styleSheet(), "QWidget { color: #ffffff; }");

    // The built-in skin under its shown name is stored under the old name.
    p->SkinBoxClick(item(*p, skins::kBuiltInShownName));
    ConfigValues values;
    p->writeConfig(values);
    EXPECT_EQ(values.text(ConfigKey::OptionsLoadSkins), skins::kBuiltInStoredName);
    EXPECT_EQ(values.integer(ConfigKey::OptionsHue), 0);

    // With no skin on disk the list says so.
    fs::remove_all(dir.path() / "Skins");
    p->rebuildSkinList();
    ASSERT_EQ(p->SkinBox->count(), 2);
    p->SkinBoxClick(item(*p, skins::kNoExternalSkins));
    EXPECT_EQ(p->skinManager().skinName(), skins::kBuiltInStoredName);
}

TEST_F(ColorPage, ASkinPastTheLimitsIsRefusedWithAMessageAndTheOldSkinStays) {
    std::string huge = "QWidget { color: #123456; }\n";
    huge.resize(2 * 1024 * 1024, ' ');
    write(dir.path() / "Skins" / "Huge" / "skin.qss", huge);
    write(dir.path() / "Skins" / "Giant" / "skin.qss", "QPushButton { image: url(giant.png); }");
    write(dir.path() / "Skins" / "Giant" / "giant.png", pngHeaderOnly(10000, 10000));
    write(dir.path() / "Skins" / "Fine" / "skin.qss", "QPushButton { image: url(fine.png); }");
    QImage fine(8192, 16, QImage::Format_RGB32);
    fine.fill(Qt::blue);
    ASSERT_TRUE(fine.save(QString::fromStdString((dir.path() / "Skins/Fine/fine.png").string())));

    auto p = page("[Options]\nLoadSkins=Ocean\n");
    p->pageShown();
    const QString oceanSheet = qApp->styleSheet();
    struct Case {
        const char* skin;
        const char* says;
    };
    const Case cases[] = {
        {"Huge", "The skin \"Huge\" cannot be used: its style sheet skin.qss is 2 MiB, more than "
                 "the 1 MiB a skin's style sheet may have. The current skin stays."},
        {"Giant", "The skin \"Giant\" cannot be used: its picture giant.png is 10000 x 10000 "
                  "pixels, more than the 8192 a side a skin's picture may have. The current "
                  "skin stays."},
    };
    for (const Case& c : cases) {
        shown.clear();
        p->SkinBoxClick(item(*p, c.skin));
        EXPECT_EQ(shown, QStringList{c.says});
        EXPECT_EQ(p->skinManager().skinName(), "Ocean") << c.skin;
        EXPECT_EQ(qApp->styleSheet(), oceanSheet) << c.skin;
    }
    // A picture at the limit is taken, without a word.
    shown.clear();
    p->SkinBoxClick(item(*p, "Fine"));
    EXPECT_EQ(p->skinManager().skinName(), "Fine");
    EXPECT_TRUE(shown.isEmpty());

    // At start: the built-in look, one problem to report, and the stored
    // name kept for config.ini (the skin may be mended).
    for (const char* skin : {"Huge", "Giant"}) {
        shown.clear();
        auto started = page(std::string("[Options]\nLoadSkins=") + skin + "\n");
        EXPECT_EQ(started->skinManager().skinName(), skins::kBuiltInStoredName);
        EXPECT_TRUE(shown.isEmpty()) << "said once, by the program, with its start-up problems";
        EXPECT_TRUE(QString::fromStdString(started->startupProblem())
                        .startsWith(QString("The skin \"%1\" cannot be used: its ").arg(skin)))
            << started->startupProblem();
        EXPECT_TRUE(QString::fromStdString(started->startupProblem())
                        .endsWith("The built-in skin is used instead."));
        ConfigValues values;
        started->writeConfig(values);
        EXPECT_EQ(values.text(ConfigKey::OptionsLoadSkins), skin);
    }
    // A stored skin that is not there is no problem to report.
    EXPECT_TRUE(page("[Options]\nLoadSkins=Elsewhere\n")->startupProblem().empty());
}

TEST_F(ColorPage, ASwatchColourReachesItsRendererTheEqualizerAndConfig) {
    auto p = page();
    ColourValue indicator = 0;
    p->setIndicatorTarget([&](ColourValue c) { indicator = c; });
    QColor offered;
    QColor answer(0x12, 0x34, 0x56);
    p->setColourChooser([&](const QColor& current) -> std::optional<QColor> {
        offered = current;
        return answer;
    });
    p->swatchClick(2); // spectrum tops
    EXPECT_EQ(offered, QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(visuals.spectrum.TopColor, rgb(0x12, 0x34, 0x56));
    EXPECT_TRUE(p->Indicators[2]->styleSheet().contains("#123456"));
    answer = QColor(0xAB, 0xCD, 0xEF);
    p->swatchClick(5); // the equalizer's indicator
    EXPECT_EQ(indicator, rgb(0xAB, 0xCD, 0xEF));
    p->setColourChooser([](const QColor&) -> std::optional<QColor> { return std::nullopt; });
    p->swatchClick(0); // cancelled: nothing changes
    EXPECT_EQ(visuals.spectrum.BackgroundColor, 0u);

    ConfigValues values;
    p->writeConfig(values);
    EXPECT_EQ(ColourValue(values.integer(ConfigKey::OptionsSpectrumTopsColor)),
              rgb(0x12, 0x34, 0x56));
    EXPECT_EQ(ColourValue(values.integer(ConfigKey::EqIndicatorColor)), rgb(0xAB, 0xCD, 0xEF));
}

// ---- the radio tab

namespace {

const std::string& mp3() {
    static const std::string bytes = [] {
        test::TempDir d("velmora-radio-page");
        const std::string wav = (d.path() / "s.wav").string();
        const std::string out = (d.path() / "s.mp3").string();
        audio::test::writeWav(wav, 44100, 2, 2 * 44100, audio::test::sine(440, 0.5, 44100));
        if (!audio::test::ffmpeg(wav, out, {"-c:a", "libmp3lame", "-b:a", "128k"}))
            return std::string();
        return audio::test::readBytes(out);
    }();
    return bytes;
}

// A metadata block of the station's title.
std::string titleBlock(const std::string& title) {
    std::string meta = "StreamTitle='" + title + "';";
    meta.resize((meta.size() + 15) / 16 * 16, '\0');
    return char(meta.size() / 16) + meta;
}

// Opened by the test: the "/retitled" station sends its next title.
std::atomic<bool> nextTitle{false};

void serveStation(const std::string& head, int fd, nettest::LoopbackServer& server) {
    const std::string path = nettest::requestPath(head);
    if (path == "/retitled") {
        // More than the 256 KB buffer under the first title, so the worker's
        // wait ends at once; then the sound goes on under a new title.
        std::string sound;
        while (sound.size() < 41 * 8192)
            sound += mp3();
        std::string body;
        for (int block = 0; block < 40; ++block)
            body += sound.substr(std::size_t(block) * 8192, 8192) + titleBlock("First Song");
        nettest::LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n"
                                          "icy-metaint: 8192\r\n\r\n" +
                                              body);
        while (!nextTitle && !server.stopping())
            server.idle(5);
        nettest::LoopbackServer::send(fd, sound.substr(40 * 8192, 8192) + titleBlock("Next Song"));
        server.idle(3000);
    } else if (path == "/station") {
        std::string meta = "StreamTitle='AC;DC - Live';";
        meta.resize(32, '\0');
        std::string body;
        for (std::size_t at = 0; at < mp3().size(); at += 8192) {
            body += mp3().substr(at, 8192);
            if (at + 8192 <= mp3().size()) body += char(2) + meta;
        }
        nettest::LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n"
                                          "icy-name: Loop FM\r\nicy-br: 128\r\n"
                                          "icy-metaint: 8192\r\n\r\n" +
                                              body);
        server.idle(3000); // a live station keeps the connection
    } else {
        nettest::LoopbackServer::send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }
}

class RadioTab : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mp3().empty());
        ASSERT_TRUE(engine.init(-1, 44100));
        engine.setConfig(audio::ConfigOption::NetPlaylist, 1);
        engine.setConfig(audio::ConfigOption::NetPrebuf, 0);
        engine.setConfig(audio::ConfigOption::NetOpenLimit, 1500);
        ui::setMessagePresenter(
            [this](QMessageBox::Icon, const QString& text) { messages << text; });
        const ConfigReader reader = configOf({});
        page = std::make_unique<RadioPage>(OptionsContext{reader, &player, nullptr, {}});
    }
    void TearDown() override {
        page.reset();
        ui::setMessagePresenter({});
        player.release();
        engine.free();
    }
    // Connect with the typed address; waits for the worker with the event
    // loop turning and returns the longest gap between its timer's ticks.
    qint64 connectTo(const QString& address) {
        page->ChoixOnlinePl->setEditText(address);
        const velmora::test::UiGapProbe gap;
        page->ServerChoiceClick();
        velmora::test::qtWaitFor([&] { return !page->connecting(); }, std::chrono::seconds(10));
        velmora::test::deliverPostedEvents();
        return gap.longestMs();
    }
    nettest::LoopbackServer server{&serveStation};
    audio::Engine engine;
    player::Player player{engine, "fakesink sync=true"};
    std::unique_ptr<RadioPage> page;
    QStringList messages;
};

} // namespace

TEST_F(RadioTab, ConnectPlaysTheStationThroughThePlayerAndShowsWhatItSends) {
    EXPECT_EQ(page->LbState->text(), "not playing");
    EXPECT_TRUE(page->cbDirectConnection->isChecked());
    EXPECT_EQ(page->ChoixOnlinePl->count(), 10);
    int refused = 0;
    QObject::connect(page.get(), &RadioPage::connectRefused, [&] { ++refused; });
    page->ChoixOnlinePl->setEditText(QString::fromStdString(server.url("/station")));
    page->ServerChoiceClick();
    page->ServerChoiceClick(); // while the first connects: a beep, nothing more
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(page->LbState->text(), "not playing"); // reports are queued, not yet shown
    velmora::test::qtWaitFor([&] { return !page->connecting(); }, std::chrono::seconds(10));
    velmora::test::deliverPostedEvents();
    EXPECT_EQ(page->LbState->text(), "Loop FM");
    EXPECT_EQ(page->lbTransfer->text(), "bitrate: 128");
    EXPECT_EQ(page->LbDetails->text(), "AC;DC - Live");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_NE(player.channel(), 0u);
    EXPECT_EQ(player.state(), player::PlayState::Playing);
    EXPECT_EQ(server.requests().size(), 1u);
}

// The station plays through the player's tempo stream, so the pitch acts on
// it, and its title is read again from that channel as it changes.
TEST_F(RadioTab, AStationPlaysThroughTheTempoStreamAndItsNewTitleIsShown) {
    nextTitle = false;
    connectTo(QString::fromStdString(server.url("/retitled")));
    EXPECT_EQ(page->LbDetails->text(), "First Song");
    ASSERT_EQ(player.state(), player::PlayState::Playing);
    audio::ChannelInfo info;
    ASSERT_TRUE(engine.channelGetInfo(player.channel(), info));
    EXPECT_EQ(info.ctype, audio::ChannelType::StreamTempo);
    player.setPitch(-5);
    float pitch = 0;
    ASSERT_TRUE(engine.channelGetAttribute(player.channel(), audio::Attribute::TempoPitch, pitch));
    EXPECT_FLOAT_EQ(pitch, -5.0f);

    nextTitle = true;
    ASSERT_TRUE(velmora::test::qtWaitFor([&] {
        const auto meta = engine.channelGetTags(player.channel(), audio::TagType::Meta);
        return meta && meta->find("Next Song") != std::string::npos;
    }));
    page->pageShown(); // reads the title at once, then every second
    EXPECT_EQ(page->LbDetails->text(), "Next Song");
    page->pageHidden();
}

TEST_F(RadioTab, EveryFailureShowsItsMessageAndTheUiThreadNeverWaits) {
    EXPECT_LT(connectTo(QString::fromStdString(server.url("/missing"))), 100);
    EXPECT_EQ(page->LbState->text(), "not playing");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Can't play the stream\n(error code: "))
        << messages[0].toStdString();

    // A typed address that is not http or https is not opened.
    messages.clear();
    connectTo("file:///etc/passwd");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Can't play the stream\n(error code: 2)");

    // A proxy text over 99 characters is refused, not cut; 99 are used whole.
    messages.clear();
    page->cbDirectConnection->setChecked(false);
    page->cbDirectConnectionClick();
    page->ed_ProxyServer->setText(QString(100, 'p'));
    page->ServerChoiceClick();
    EXPECT_FALSE(page->connecting());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "The proxy address is too long (at most 99 characters).");
    page->ed_ProxyServer->setText(QString(99, 'p'));
    connectTo(QString::fromStdString(server.url("/station")));
    EXPECT_EQ(engine.getConfigPtr(audio::ConfigOption::NetProxy), std::string(99, 'p'));
}
