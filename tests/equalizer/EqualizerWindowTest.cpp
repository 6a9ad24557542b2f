// The equalizer and preset windows (offscreen) against stored settings and a
// player on a real engine (SDL's dummy driver): the controls at their places
// with the stored values, the readout, the meters, the effects on the
// playing channel for Off, On and Auto, and presets loaded and saved through
// the sliders.

#include "equalizer/ui/EqualizerWindow.h"
#include "equalizer/ui/PresetWindow.h"

#include "audio/Fixtures.h"
#include "equalizer/EqCurve.h"
#include "equalizer/EqualizerTestSupport.h"
#include "player/Player.h"
#include "playlist/Playlist.h"
#include "support/QtWait.h"
#include "ui/Messages.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velmora;
using velmora::equalizer::test::configOf;
using velmora::equalizer::test::countEffects;
using velmora::equalizer::test::EffectCounts;

namespace {

// Maps the widget's corner to its top-level window, however deeply it is nested, so the places
// below are window coordinates and not offsets within a parent.
QRect placeInWindow(const QWidget* w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// No player is passed here, so this covers only what comes from the settings. Bar10=99 lies
// outside the slider's range on purpose, and Bar11 is the reverb slider, not an eleventh band.
TEST(EqualizerWindow, ControlsAtTheirPlacesWithTheStoredValues) {
    EqualizerWindow w(configOf("[EQGen]\nOnOff=Off\nAutoGain=1\n"
                               "[Eq]\nBar1=-15\nBar6=4\nBar10=99\nBar11=7\nGain=-12\n"
                               "EqIndicatorColor=$0000FF\n"));
    w.show(); // lays the body out under the title panel
    EXPECT_EQ(w.windowTitle(), "Equalizer");
    EXPECT_EQ(w.EqOnOffbut->text(), "Off");
    EXPECT_TRUE(w.autoGain());
    EXPECT_EQ(w.bandSliders[0]->value(), -15);
    EXPECT_EQ(w.bandSliders[5]->value(), 4);
    EXPECT_EQ(w.bandSliders[9]->value(), 15); // kept within the slider's range
    EXPECT_EQ(w.Trackbar11->value(), 7);
    // The label counts against the slider: 20 minus the position, so 7 reads 13 and position 0
    // reads 20.
    EXPECT_EQ(w.lblRevValue->text(), "13");
    EXPECT_EQ(w.GainTrack->value(), -12);
    EXPECT_EQ(w.indicatorColour(), 0x0000FFu);

    const char* hints[] = {"31Hz",   "62Hz",   "125Hz",  "250Hz",  "500Hz",
                           "1000Hz", "2000Hz", "4000Hz", "8000Hz", "16000Hz"};
    for (int i = 0; i < 10; ++i) {
        QSlider* s = w.bandSliders[std::size_t(i)];
        // The sliders are 18 wide and start every 24 pixels: the first at x = 6, the tenth at 6 +
        // 24 * 9 = 222, which ends before the gain slider at 256.
        EXPECT_EQ(placeInWindow(s), QRect(6 + 24 * i, 27, 18, 88)) << i;
        EXPECT_EQ(s->toolTip(), hints[i]);
        EXPECT_EQ(s->minimum(), -15);
        EXPECT_EQ(s->maximum(), 15);
        EXPECT_EQ(s->tickPosition(), QSlider::TicksBothSides);
        EXPECT_EQ(s->tickInterval(), 2);
        EXPECT_TRUE(s->invertedAppearance()); // the minimum at the top
    }
    const std::pair<QWidget*, QRect> places[] = {
        {w.btnPreset, {8, 5, 44, 16}},      {w.btnAuto, {54, 5, 36, 16}},
        {w.GainTrack, {256, 27, 20, 135}},  {w.meterLeft, {296, 29, 17, 117}},
        {w.meterRight, {320, 29, 17, 117}}, {w.EqOnOffbut, {356, 29, 29, 16}},
        {w.Trackbar11, {360, 43, 18, 103}}, {w.curveStrip, {8, 131, 232, 32}},
    };
    for (auto [widget, place] : places)
        EXPECT_EQ(placeInWindow(widget), place) << widget->toolTip().toStdString();
    EXPECT_EQ(w.GainTrack->toolTip(), "Gain");
    EXPECT_EQ(w.meterLeft->toolTip(), "Left Level");
    EXPECT_EQ(w.meterRight->maximum(), 32768);
    EXPECT_EQ(w.Trackbar11->toolTip(), "Reverb");
    EXPECT_EQ(w.EqOnOffbut->toolTip(), "Turn EQ On/Off");
    EXPECT_EQ(w.btnAuto->toolTip(), "Auto-Gain");
    EXPECT_EQ(w.btnPreset->toolTip(), "Presets");

    // The values go back as they are now; the gain is read, never written.
    ConfigValues values;
    w.writeConfig(values);
    EXPECT_EQ(values.text(ConfigKey::EqGenOnOff), "Off");
    EXPECT_TRUE(values.boolean(ConfigKey::EqGenAutoGain));
    EXPECT_EQ(values.integer(ConfigKey::EqBar1), -15);
    // The stored 99 comes back as 15, because what is saved is the slider's position and not the
    // text that was read.
    EXPECT_EQ(values.integer(ConfigKey::EqBar10), 15);
    EXPECT_EQ(values.integer(ConfigKey::EqBar11), 7);
    EXPECT_EQ(values.integer(ConfigKey::EqIndicatorColor), 0x0000FF);
    // The gain's exclusion is a flag in the config table's row, so it is checked there and not in
    // the values just collected.
    EXPECT_FALSE(configRow(ConfigKey::EqGain).written);
}

TEST(EqualizerWindow, TheCurveShowsTheSlidersInTheIndicatorColour) {
    // A gain of -12 puts the dotted line on row 16 - 12 = 4, well clear of the flat curve at the
    // middle, so each can be probed by itself.
    EqualizerWindow w(configOf("[Eq]\nGain=-12\n"));
    w.show();
    // The grabbed image has red in the high byte, while a surface colour has it in the low one:
    // the cyan that is 0x00FFFF here is 0xFFFF00 on the surface. The mask drops the alpha byte.
    const QImage shown = w.curveStrip->grab().toImage();
    EXPECT_EQ(shown.pixel(8, 16) & 0xFFFFFF, 0x00FFFFu); // the curve: RGB(0, 255, 255)
    EXPECT_EQ(shown.pixel(0, 4) & 0xFFFFFF, 0x76F3FFu);  // the gain line: RGB(118, 243, 255)
    EXPECT_EQ(shown.pixel(1, 4) & 0xFFFFFF, 0u);         // dotted
    w.bandSliders[0]->setValue(-15);                     // the curve follows at once
    // Band 1's point is at x = 8, and position -15 lifts it from row 16 to row 1.
    EXPECT_EQ(w.curveSurface().colourAt(8, 1), 0xFFFF00u);
    w.setIndicatorColour(100); // below 2954: the gain line keeps a visible colour
    EXPECT_EQ(w.curveSurface().colourAt(0, 4), equalizer::kDefaultGainLineColour);
    EXPECT_EQ(w.curveSurface().colourAt(8, 1), 100u);
}

// Sends a move with no button held, so it counts as hovering and not as dragging. sendEvent
// returns only after the widget has handled it, so the signal and the slider can be checked right
// away.
void hover(QWidget* w) {
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

TEST(EqualizerWindow, ReadoutWhileHoveringAndTheMiddleCatchesTheThumb) {
    // Bands 2 and 3 stand one step to either side of the middle, where hovering pulls the thumb to
    // 0; band 1 at -15 is far enough away to stay.
    EqualizerWindow w(configOf("[Eq]\nBar1=-15\nBar2=1\nBar3=-1\nGain=-3\n"));
    QSignalSpy readout(&w, &EqualizerWindow::readout);
    hover(w.bandSliders[0]);
    hover(w.bandSliders[1]);
    hover(w.bandSliders[2]);
    hover(w.GainTrack);
    hover(w.Trackbar11); // no readout
    ASSERT_EQ(readout.count(), 4);
    // The text is the position with its sign turned, since the minimum is at the top. For bands 2
    // and 3 it still tells the position from before the catch: 1 reads -1 db although the slider
    // then stands at 0.
    EXPECT_EQ(readout.at(0).at(0).toString(), "31Hz 15 db");
    EXPECT_EQ(readout.at(1).at(0).toString(), "62Hz -1 db");
    EXPECT_EQ(readout.at(2).at(0).toString(), "125Hz 1 db");
    EXPECT_EQ(readout.at(3).at(0).toString(), "Gain 3 db");
    EXPECT_EQ(w.bandSliders[0]->value(), -15);
    EXPECT_EQ(w.bandSliders[1]->value(), 0); // caught by the middle, and the curve redrawn
    EXPECT_EQ(w.bandSliders[2]->value(), 0);
    EXPECT_EQ(w.curveSurface().colourAt(35, 16), 0xFFFF00u);
    // Position 1 would have put band 2's point on row 17, so a dark pixel there shows that the
    // curve was drawn again after the catch.
    EXPECT_EQ(w.curveSurface().colourAt(35, 17), 0u);
}

// The player refers to the engine and the list, so it is declared after them and destroyed before
// them. A window made in a test body is gone before TearDown runs, while the player it points to
// still exists.
class EqualizerPlaying : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.init(-1, 44100));
        player.setPlaylist(&list);
        const std::string path = (dir / "tone.wav").string();
        // Five seconds of a tone at 0.9 of full scale: loud enough for the meter test. The one
        // file is added twice, so that a second row gives a new channel.
        audio::test::writeWav(path, 44100, 2, 44100 * 5, audio::test::sine(440, 0.9, 44100));
        list.AddFile(path);
        list.AddFile(path);
    }
    void TearDown() override {
        // The player lets go of its channel while the engine is still running; freeing the engine
        // first would leave it with a handle into a stopped engine.
        player.release();
        engine.free();
    }
    audio::test::TempDir dir;
    audio::Engine engine;
    playlist::Playlist list;
    player::Player player{engine, "fakesink sync=true"};
};

// A station the radio tab opened plays through the player as a stream of its
// own, and gets the effects as every row's channel does.
TEST_F(EqualizerPlaying, AStreamGetsTheEffectsToo) {
    // The window exists before the stream plays, and it is never told of the stream directly. With
    // an empty config the equalizer is on and the automatic gain off, hence three effects and no
    // damp.
    EqualizerWindow w(configOf(""), &player);
    const audio::Handle stream =
        engine.streamCreateFile((dir / "tone.wav").string(), 0, 0, audio::ChannelFlags::None);
    ASSERT_NE(stream, 0u);
    player.playStream(stream);
    EXPECT_EQ(countEffects(engine), (EffectCounts{1, 1, 1, 0}));
}

TEST_F(EqualizerPlaying, OffOnAndAutoOnTheChannel) {
    EqualizerWindow w(configOf("[EQGen]\nOnOff=Off\n[Eq]\nGain=-12\n"), &player);
    player.playRow(0);
    ASSERT_NE(player.channel(), 0u);
    EXPECT_EQ(countEffects(engine), (EffectCounts{0, 0, 0, 0}));
    QTest::mouseClick(w.EqOnOffbut, Qt::LeftButton);
    EXPECT_EQ(w.EqOnOffbut->text(), "On");
    EXPECT_EQ(countEffects(engine), (EffectCounts{1, 1, 1, 0}));
    // An odd number of clicks ends with the automatic gain on, and the single damp counted below
    // shows that switching it repeatedly does not stack effects.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(w.btnAuto, Qt::LeftButton); // on, off, on
    EXPECT_TRUE(w.autoGain());
    EXPECT_EQ(countEffects(engine), (EffectCounts{1, 1, 1, 1}));
    QTest::mouseClick(w.EqOnOffbut, Qt::LeftButton);
    EXPECT_EQ(w.EqOnOffbut->text(), "Off");
    EXPECT_EQ(countEffects(engine), (EffectCounts{0, 0, 0, 1})); // the automatic gain stays
    QTest::mouseClick(w.EqOnOffbut, Qt::LeftButton);

    // The next channel gets its own set, with the stored gain written at once.
    player.playRow(1);
    // The count covers the whole engine and not one channel, so one of each also means that
    // nothing of the first channel's set is left.
    EXPECT_EQ(countEffects(engine), (EffectCounts{1, 1, 1, 1}));
    // The type placed in the variant selects which settings are asked for, so it must be the
    // compressor's before the call.
    audio::effects::Parameters comp = audio::effects::CompressorParameters{};
    ASSERT_TRUE(engine.fxGetParameters(w.effects()->compressorHandle(), comp));
    // The gain in dB is half the position with the sign turned: -12 gives +6.
    EXPECT_EQ(std::get<audio::effects::CompressorParameters>(comp).fGain, 6.0f);
}

TEST_F(EqualizerPlaying, MetersFollowTheChannelAndAFailedReadIsSilence) {
    // With the equalizer on, the compressor would act on this loud tone and change the level that
    // the meters are checked against.
    EqualizerWindow w(configOf("[EQGen]\nOnOff=Off\n"), &player); // no compressor
    player.playRow(0);
    // The loud tone fills the meters once it is heard.
    ASSERT_TRUE(velmora::test::waitFor([&] {
        // The window is hidden, so its timer does not run and the test calls the handler itself.
        // The tone peaks near 0.9 * 32768 = 29491, which leaves ample room above 20000.
        w.LevelTimerTimer();
        return w.meterLeft->value() > 20000 && w.meterRight->value() > 20000;
    }));
    player.release(); // no channel: every level read fails
    // 22 ticks are 1.1 s at the timer's 50 ms, the time the bars get to reach zero.
    for (int tick = 0; tick < 22; ++tick)
        w.LevelTimerTimer();
    EXPECT_EQ(w.meterLeft->value(), 0);
    EXPECT_EQ(w.meterRight->value(), 0);
    // The timer runs while playback wants it and the window is shown.
    w.setLevelTimer(true);
    EXPECT_FALSE(w.LevelTimer.isActive()); // hidden
    w.show();
    EXPECT_TRUE(w.LevelTimer.isActive());
    EXPECT_EQ(w.LevelTimer.interval(), 50);
    w.hide();
    EXPECT_FALSE(w.LevelTimer.isActive());
    w.show();
    EXPECT_TRUE(w.LevelTimer.isActive());
    w.setLevelTimer(false);
    EXPECT_FALSE(w.LevelTimer.isActive());
    w.show();
    EXPECT_FALSE(w.LevelTimer.isActive());
}

// Reads the bytes unchanged, so files can be compared exactly; a file that can't be opened gives
// an empty string.
std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The preset window reads and writes its file on a worker: wait for it.
void settle(const PresetWindow& presets) {
    ASSERT_TRUE(velmora::test::qtWaitFor([&] { return !presets.busy(); }));
}

TEST(PresetWindow, SaveLoadDeleteThroughTheSliders) {
    audio::test::TempDir dir;
    const auto file = dir.path() / "eqpreset.ini";
    EqualizerWindow eq(configOf("[Eq]\nBar1=-9\nBar11=4\nGain=-6\n"));
    PresetWindow presets(&eq, file);
    EXPECT_EQ(presets.windowTitle(), "Preset");
    EXPECT_EQ(presets.size(), QSize(239, 220));
    EXPECT_EQ(presets.PresetName->text(), "no name");
    EXPECT_EQ(presets.PresetList->size(), QSize(137, 161));
    EXPECT_EQ(presets.btnLoad->size(), QSize(75, 25));
    // The Preset button shows and hides it; showing fills the list.
    eq.setPresetWindow(&presets);
    QTest::mouseClick(eq.btnPreset, Qt::LeftButton);
    EXPECT_TRUE(presets.isVisible());
    settle(presets);
    // The file does not exist yet, which gives an empty list.
    EXPECT_EQ(presets.rowCount(), 0);

    presets.PresetName->setText("Bright");
    QTest::mouseClick(presets.btnSave, Qt::LeftButton);
    settle(presets);
    ASSERT_EQ(presets.rowCount(), 1);
    EXPECT_EQ(presets.rowText(0), "Bright");
    // The whole file is compared, so the order of the sections and keys counts too. The gain of -6
    // is not part of a preset.
    EXPECT_EQ(readAll(file), "[Preset1]\nName=Bright\nEQ1=-9\nEQ2=0\nEQ3=0\nEQ4=0\nEQ5=0\n"
                             "EQ6=0\nEQ7=0\nEQ8=0\nEQ9=0\nEQ10=0\nEQ11=4\n"
                             "[EqPresets]\nCount=1\n");

    // Load moves the sliders (their handlers run) and leaves the gain.
    std::ofstream(file) << "[EqPresets]\nCount=2\n[Preset1]\nName=Bright\nEQ1=-9\nEQ11=4\n"
                           "[Preset2]\nName=Dark\nEQ10=12\n";
    // The file was rewritten outside the window, so the list has to be read again. The temporary
    // stream closed at the end of its statement, so the text is complete by now.
    presets.FillList();
    settle(presets);
    QTest::mouseClick(presets.btnLoad, Qt::LeftButton); // nothing selected: nothing happens
    EXPECT_EQ(eq.bandSliders[9]->value(), 0);
    presets.selectRow(1);
    QTest::mouseClick(presets.btnLoad, Qt::LeftButton);
    EXPECT_EQ(presets.PresetName->text(), "Dark");
    // The preset has no EQ1, and a missing band means 0: the slider leaves its -9 instead of
    // keeping it.
    EXPECT_EQ(eq.bandSliders[0]->value(), 0);
    EXPECT_EQ(eq.bandSliders[9]->value(), 12);
    EXPECT_EQ(eq.Trackbar11->value(), 0); // no EQ11: the strongest reverb
    EXPECT_EQ(eq.lblRevValue->text(), "20");
    EXPECT_EQ(eq.GainTrack->value(), -6);
    // The curve went down towards band 10's point (219, 28).
    int lowest = 0;
    for (int y = 0; y < 32; ++y)
        if (eq.curveSurface().colourAt(218, y) == 0xFFFF00u) lowest = y;
    // Column 218 is the last one the curve lights. From band 9's point (196, 16) the line has
    // dropped there to 16 + 12 * 22 / 23, about 27.5, so row 27 is the least it must reach.
    EXPECT_GE(lowest, 27);

    presets.selectRow(0);
    QTest::mouseClick(presets.btnDelete, Qt::LeftButton);
    settle(presets);
    ASSERT_EQ(presets.rowCount(), 1);
    EXPECT_EQ(presets.rowText(0), "Dark");
}

TEST(PresetWindow, AHundredThousandPresetsListAndLoadAndDeleteTheLast) {
    audio::test::TempDir dir;
    const auto file = dir.path() / "eqpreset.ini";
    constexpr int kRows = 100000;
    {
        // The inner block closes the stream before the window reads the file. The remainders keep
        // the values within the sliders' ranges and differ between neighbours, so loading a wrong
        // row shows.
        std::ofstream out(file);
        out << "[EqPresets]\nCount=" << kRows << "\n";
        for (int k = 1; k <= kRows; ++k)
            out << "[Preset" << k << "]\nName=P" << k << "\nEQ1=" << (k % 31 - 15)
                << "\nEQ10=" << (k % 7) << "\nEQ11=" << (k % 21) << "\n";
    }
    EqualizerWindow eq(configOf(""));
    PresetWindow presets(&eq, file);
    presets.show();
    settle(presets);
    ASSERT_EQ(presets.rowCount(), kRows);
    EXPECT_EQ(presets.rowText(0), "P1");
    // Rows count from 0 and presets from 1, so row 50000 is P50001.
    EXPECT_EQ(presets.rowText(kRows / 2), "P50001");
    EXPECT_EQ(presets.rowText(kRows - 1), "P100000");
    presets.selectRow(kRows - 1);
    QTest::mouseClick(presets.btnLoad, Qt::LeftButton);
    EXPECT_EQ(presets.PresetName->text(), "P100000");
    // For the last preset this is 25 - 15 = 10, with 5 for band 10 and 19 for the reverb; P99999
    // would give 9, 4 and 18.
    EXPECT_EQ(eq.bandSliders[0]->value(), 100000 % 31 - 15);
    EXPECT_EQ(eq.bandSliders[9]->value(), 100000 % 7);
    EXPECT_EQ(eq.Trackbar11->value(), 100000 % 21);
    QTest::mouseClick(presets.btnDelete, Qt::LeftButton);
    settle(presets);
    ASSERT_EQ(presets.rowCount(), kRows - 1);
    EXPECT_EQ(presets.rowText(kRows - 2), "P99999");
    EXPECT_NE(readAll(file).find("[EqPresets]\nCount=99999\n"), std::string::npos);
}

TEST(PresetWindow, AFailedSaveIsSaidAndKeepsTheFile) {
    audio::test::TempDir dir;
    const auto file = dir.path() / "eqpreset.ini";
    std::ofstream(file) << "[EqPresets]\nCount=1\n[Preset1]\nName=Old\n";
    // Read-only: the list can still be filled, and only the save fails.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    QStringList shown;
    // Set before the windows are made, so a message from the first load would be counted as well.
    ui::setMessagePresenter([&](QMessageBox::Icon, const QString& text) { shown << text; });
    EqualizerWindow eq(configOf(""));
    PresetWindow presets(&eq, file);
    presets.show();
    settle(presets);
    presets.PresetName->setText("New");
    QTest::mouseClick(presets.btnSave, Qt::LeftButton);
    settle(presets);
    // The presenter refers to the local list, so it is taken out before that list goes out of
    // scope.
    ui::setMessagePresenter({});
    ASSERT_EQ(shown.size(), 1);
    // Only the start of the text is fixed; what follows it is left open.
    EXPECT_TRUE(shown[0].startsWith("Can not save the presets: ")) << shown[0].toStdString();
    EXPECT_EQ(readAll(file), "[EqPresets]\nCount=1\n[Preset1]\nName=Old\n");
    // The preset that could not be saved does not appear in the list either.
    EXPECT_EQ(presets.rowCount(), 1);
}

} // namespace
