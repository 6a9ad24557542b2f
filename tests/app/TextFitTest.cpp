// Every text of every window fits its place at the program's interface font:
// each visible label, button, check box and text-showing bar of the main
// window, the playlist and the other windows, and every action of their
// menus, measured with the widget's own font against the rectangle its style
// draws the text in. The windows are filled with the longest texts they
// show while a file plays (remaining time, sound-control values, channel
// information). The walk runs once under each shipped skin: the built-in one
// and Skins/Light, chosen through the options window's skin manager.

#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "app/SplashScreen.h"
#include "equalizer/ui/EqualizerWindow.h"
#include "equalizer/ui/PresetWindow.h"
#include "options/ui/ActorConfigDialog.h"
#include "options/ui/ColorOptionsPage.h"
#include "options/ui/DspPluginsPage.h"
#include "options/ui/OptionsWindow.h"
#include "options/ui/RipperPage.h"
#include "options/ui/SkinManager.h"
#include "options/ui/VisualizerPage.h"
#include "playlist/ui/PlaylistWindow.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "tags/editor/TagEditorWindow.h"
#include "ui/InterfaceFont.h"
#include "ui/Messages.h"
#include "vis/ui/VisualizerWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionProgressBar>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

using namespace velmora;

namespace {

using test::run;

QString describe(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty()) name = w->metaObject()->className();
    return w->window()->objectName() + "/" + name;
}

// The rectangle the style draws a button's text in.
QRect buttonTextRect(QAbstractButton* b) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    if (qobject_cast<QCheckBox*>(b))
        return b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
    if (qobject_cast<QRadioButton*>(b))
        return b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b);
    if (qobject_cast<QPushButton*>(b))
        return b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    return b->contentsRect();
}

// What does not fit, one line per text; empty when everything fits.
QStringList misfits(QWidget* window) {
    QStringList out;
    const auto check = [&out](const QWidget* w, const QString& text, QSize need, QRect room) {
        if (need.width() > room.width() || need.height() > room.height())
            out << QString("%1 \"%2\": needs %3x%4, has %5x%6")
                       .arg(describe(w), text)
                       .arg(need.width())
                       .arg(need.height())
                       .arg(room.width())
                       .arg(room.height());
    };
    const auto textSize = [](const QFontMetrics& m, const QString& text) {
        return m.boundingRect(QRect(0, 0, 10000, 10000), Qt::TextShowMnemonic, text).size();
    };
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(window)) continue;
        const QFontMetrics m(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty() || label->wordWrap()) continue;
            QString text = label->text();
            if (Qt::mightBeRichText(text)) {
                QTextDocument doc;
                doc.setHtml(text);
                text = doc.toPlainText();
            }
            const int inset = std::max(0, label->margin()) * 2 + std::max(0, label->indent());
            check(label, text, textSize(m, text), label->contentsRect().adjusted(0, 0, -inset, 0));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty()) continue;
            if (auto* tool = qobject_cast<QToolButton*>(w);
                tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue;
            check(button, button->text(), textSize(m, button->text()), buttonTextRect(button));
        } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
            if (!bar->isTextVisible() || bar->text().isEmpty()) continue;
            QStyleOptionProgressBar opt;
            opt.initFrom(bar);
            const QRect room = bar->style()->subElementRect(QStyle::SE_ProgressBarLabel, &opt, bar);
            check(bar, bar->text(), textSize(m, bar->text()), room);
        }
    }
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        menu->ensurePolished();
        menu->adjustSize();
        const QFontMetrics m(menu->font());
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible()) continue;
            // The text, the check mark and submenu arrow are part of the row the style lays out.
            const QRect row = menu->actionGeometry(a);
            check(menu, a->text(), textSize(m, a->text()), row);
        }
    }
    return out;
}

struct TextFit : ::testing::Test {
    test::TempDir folder{"velmora-textfit"};
    QFont before = QApplication::font();
    QString sheetBefore = qApp->styleSheet();
    QPalette paletteBefore = QApplication::palette();
    void SetUp() override {
        ui::installInterfaceFont();
        ui::setMessagePresenter([](QMessageBox::Icon, const QString&) {});
    }
    void TearDown() override {
        ui::setMessagePresenter({});
        qApp->setStyleSheet(sheetBefore);
        QApplication::setPalette(paletteBefore);
        QApplication::setFont(before);
    }
};

// The skin a run walks the windows in: its name as config.ini stores it, and
// the folder of resources/skins/ it is shipped from (empty for the built-in).
struct ShippedSkin {
    const char* name;
    const char* folder;
};

void PrintTo(const ShippedSkin& skin, std::ostream* out) {
    *out << skin.name;
}

struct TextFitInSkin : TextFit, ::testing::WithParamInterface<ShippedSkin> {
    // Copies a shipped skin where the program finds it: a folder of Skins/ beside it.
    void installSkin() {
        const ShippedSkin skin = GetParam();
        if (!*skin.folder) return;
        std::filesystem::create_directories(folder / "Skins");
        std::filesystem::copy(
            std::filesystem::path(VELMORA_SOURCE_DIR) / "resources/skins" / skin.folder,
            folder / "Skins" / skin.folder, std::filesystem::copy_options::recursive);
    }
};

double lightness(QRgb c) {
    return (0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c)) / 255.0;
}

// How far the text of a label stands out from its ground, 0 .. 1: the
// lightness between the ground (the colour most of its pixels have, as the
// window paints it) and the pixel furthest from it.
double contrast(QWidget* window, const QLabel* label) {
    const QImage shot = window->grab().toImage();
    const qreal scale = shot.devicePixelRatio();
    const QRect r(label->mapTo(window, QPoint(0, 0)) * scale, label->size() * scale);
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[shot.pixel(x, y)];
    const QRgb ground =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    double most = 0;
    for (const auto& [c, n] : counts)
        most = std::max(most, std::abs(lightness(c) - lightness(ground)));
    return most;
}

} // namespace

TEST_F(TextFit, TheInterfaceFontIsInstalled) {
    // The layouts hold only at this font: a missing package shows here first.
    EXPECT_EQ(QFontInfo(ui::interfaceFont()).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(ui::narrowInterfaceFont()).family(), "Liberation Sans Narrow");
    EXPECT_EQ(QApplication::font().pixelSize(), 11);
}

TEST_P(TextFitInSkin, EveryTextOfEveryWindowFitsItsPlace) {
    const ShippedSkin skin = GetParam();
    if (*skin.folder) {
        // Installed as the program finds it: a folder of Skins/ beside it.
        std::filesystem::create_directories(folder / "Skins");
        std::filesystem::copy(
            std::filesystem::path(VELMORA_SOURCE_DIR) / "resources/skins" / skin.folder,
            folder / "Skins" / skin.folder, std::filesystem::copy_options::recursive);
    }
    const std::string tone = (folder / "Some Artist - A Song.wav").string();
    ASSERT_EQ(run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", "3", "sine",
                   "440", "vol", "0.5"}),
              0);
    app::ProgramWindows windows({}, folder.path());
    MainWindow& f = windows.mainWindow();
    PlaylistWindow& pl = *windows.instances().playlist;
    const app::AppInstances& all = windows.instances();
    options::SkinManager& skins = all.options->colorOptionsPage()->skinManager();
    ASSERT_TRUE(skins.setSkinName(skin.name)) << skin.name;
    SplashScreen splash;
    const QList<QWidget*> shown = {&f,          &pl,           all.equalizer,    all.visualizer,
                                   all.options, all.tagEditor, all.presetWindow, &splash};
    for (QWidget* w : shown) {
        ASSERT_NE(w, nullptr);
        w->show();
    }
    const int row = [&] {
        pl.AddFile(QString::fromStdString(tone));
        return pl.playlist().count() - 1;
    }();
    pl.setCpuSource([] { return 10.0; });

    // Each state leaves the longest texts its handlers write in the labels.
    const std::vector<std::pair<const char*, std::function<void()>>> states = {
        {"idle", [] {}},
        {"playing, remaining time",
         [&] {
             pl.playlist().CurrentSong = row;
             f.player().playRow(row);
             if (f.timeFormat == 0) f.lblTimeClick();
             f.PositionTimerTimer();
             pl.updateCounterAndCpu();
         }},
        {"sample rate", [&] { f.tbSamplerate->setValue(f.tbSamplerate->maximum()); }},
        {"pitch down", [&] { f.tbPitch->setValue(30); }},
        {"tempo up", [&] { f.tbTempo->setValue(-30); }},
        {"balance left", [&] { f.tbBalance->setValue(-100); }},
        {"volume", [&] { f.tbVolume->setValue(100); }},
        // The options tabs whose handlers write texts, with their longest ones.
        {"options: Dsp Plugins",
         [&] {
             auto* dsp = all.options->dspPluginsPage();
             all.options->tabs()->setCurrentWidget(dsp);
             dsp->countLabel()->setText("Available DSP Plugins: 999");
         }},
        {"options: Visualizer",
         [&] {
             auto* vis = all.options->visualizerPage();
             all.options->tabs()->setCurrentWidget(vis);
             vis->cbVisType->setCurrentIndex(1); // projectM: the longest names
             vis->cbVisTypeChange(1);
             vis->cbScreenRes->setCurrentIndex(5);
         }},
        {"options: Music Ripper",
         [&] {
             auto* ripper = all.options->ripperPage();
             all.options->tabs()->setCurrentWidget(ripper);
             ripper->statusLabel()->setText("Opening file ...");
             ripper->progressBar()->setValue(100);
         }},
    };
    for (const auto& [name, enter] : states) {
        enter();
        QApplication::processEvents();
        for (QWidget* w : shown)
            EXPECT_EQ(misfits(w).join("\n").toStdString(), "") << skin.name << ", " << name;
    }
    // The Config dialogs of libvisual actors, made from what each declares
    // (Jakdaw's and oinksie's have the longest choices).
    auto* vis = all.options->visualizerPage();
    all.options->tabs()->setCurrentWidget(vis);
    vis->cbVisType->setCurrentIndex(2);
    vis->cbVisTypeChange(2);
    for (const char* actor :
         {"Bumpscope plugin", "Jakdaw plugin", "oinksie plugin", "libvisual scope"}) {
        const auto items = vis->PluginList->findItems(actor, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << actor;
        vis->PluginList->setCurrentItem(items.front());
        vis->btnConfigVisClick();
        QWidget* dialog = vis->actorConfigDialog();
        ASSERT_NE(dialog, nullptr) << actor;
        QApplication::processEvents();
        EXPECT_EQ(misfits(dialog).join("\n").toStdString(), "") << skin.name << ", " << actor;
        dialog->close();
    }
    // The remaining time was measured with its "- " in front.
    EXPECT_TRUE(f.lblTime->text().startsWith("- ")) << f.lblTime->text().toStdString();
}

TEST_P(TextFitInSkin, EveryLabelStandsOutFromItsGround) {
    // A skin's colours meet the windows' own: the preset window keeps its
    // white "Name" and the visualizer its black ground.
    const ShippedSkin skin = GetParam();
    installSkin();
    app::ProgramWindows windows({}, folder.path());
    const app::AppInstances& all = windows.instances();
    ASSERT_TRUE(all.options->colorOptionsPage()->skinManager().setSkinName(skin.name));
    const QList<QWidget*> shown = {
        &windows.mainWindow(), all.playlist,  all.equalizer, all.visualizer,
        all.presetWindow,      all.tagEditor, all.options};
    for (QWidget* w : shown)
        w->show();
    QApplication::processEvents();
    for (QWidget* w : shown)
        for (const QLabel* label : w->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(w) || !label->isEnabled() || label->text().trimmed().isEmpty())
                continue;
            EXPECT_GE(contrast(w, label), 0.3) << skin.name << ": " << describe(label).toStdString()
                                               << " \"" << label->text().toStdString() << "\"";
        }
}

INSTANTIATE_TEST_SUITE_P(ShippedSkins, TextFitInSkin,
                         ::testing::Values(ShippedSkin{"WMP11 (internal)", ""},
                                           ShippedSkin{"Light", "Light"}),
                         [](const ::testing::TestParamInfo<ShippedSkin>& shipped) {
                             return std::string(*shipped.param.folder ? shipped.param.folder
                                                                      : "BuiltIn");
                         });
