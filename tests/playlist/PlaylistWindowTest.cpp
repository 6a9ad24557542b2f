// The playlist window on the offscreen platform: drawing, counter, menus,
// search, dragging, drops, the bad-file scan and the files kept at exit.

#include "playlist/ui/PlaylistWindow.h"
#include "TestDir.h"
#include "audio/Engine.h"
#include "common/ConfigTable.h"
#include "player/Player.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/ui/PlaylistListBox.h"
#include "ui/Messages.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace velmora;
namespace pl = velmora::playlist;

namespace {

// Parses the settings text in memory, so a test needs no settings file. The screen is fixed at
// 1280 x 1024, which keeps whatever the reader derives from the screen size independent of the
// machine running the test.
ConfigReader configOf(const std::string& text) {
    return ConfigReader(ProfileFile::parse(text), ScreenSize{1280, 1024});
}

// Counts what the drawing asks the tag readers for.
struct CountingTags : pl::TagSource {
    // Borrowed from the fixture, so the counter has to outlive the window that owns this tag
    // source.
    int* lookups;
    explicit CountingTags(int* counter) : lookups(counter) {}
    // The one reader call that counts. Answering true for any path lets the tests use made-up
    // names such as "/m/x.mp3". As the readers below find no tags, artist and title then come from
    // the file name.
    bool fileExists(const std::string&) override {
        ++*lookups;
        return true;
    }
    std::optional<pl::ArtistTitle> id3v1(const std::string&) override { return std::nullopt; }
    std::optional<pl::ArtistTitle> id3v2(const std::string&) override { return std::nullopt; }
    std::optional<pl::ArtistTitle> oggVorbis(const std::string&) override { return std::nullopt; }
    std::optional<pl::ArtistTitle> wma(const std::string&) override { return std::nullopt; }
    std::optional<std::string> moduleName(const std::string&) override { return std::nullopt; }
};

// Separators become "-", so a comparison checks the grouping of a menu as well as its texts and
// their order.
QStringList menuTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QString("-") : a->text());
    return out;
}

// Looks the action up by object name, not by menu text. findChild gives null for an unknown name
// and the callers use the result at once, so renaming an action's object breaks them.
QAction* action(QWidget* w, const char* name) {
    return w->findChild<QAction*>(name);
}

class PlaylistWindowTest : public ::testing::Test {
protected:
    // Collects message texts instead of opening boxes that would wait for a click. The presenter
    // is program-wide and captures this fixture, so TearDown has to take it out again before the
    // fixture is gone.
    void SetUp() override {
        ui::setMessagePresenter(
            [this](QMessageBox::Icon, const QString& text) { messages << text; });
    }
    void TearDown() override { ui::setMessagePresenter({}); }

    // Builds a window on the fixture's directory. The counting tags and the file manager hook are
    // put in only after the constructor has run. Both refer to fixture members, which is fine
    // while tests hold the window in a local variable that dies before the fixture.
    std::unique_ptr<PlaylistWindow> make(const std::string& config = "",
                                         std::vector<std::string> files = {}) {
        auto w = std::make_unique<PlaylistWindow>(dir.path(), configOf(config), std::move(files));
        w->setTagSource(std::make_unique<CountingTags>(&lookups));
        w->showInFileManager = [this](const QString& p) { shownInFileManager << p; };
        return w;
    }

    TestDir dir;
    QStringList messages, shownInFileManager;
    // Shared by the windows that make() builds in one test: their counts add up here.
    int lookups = 0;
};

} // namespace

TEST_F(PlaylistWindowTest, CreationReadsSettingsTheKeptListAndTheCommandLine) {
    pl::Playlist saved;
    for (const char* p : {"/a/one.mp3", "/a/two.mp3", "/a/three.mp3"})
        saved.AddFile(p);
    // The kept list has to be on disk before make(), because the window reads it while it is being
    // created.
    ASSERT_EQ(pl::WritePlaylistFile(saved, dir / "Playlist.vpl"), pl::PlaylistIoResult::Ok);
    const std::string cli = dir.write("cli.ogg");
    auto w = make("[Playlist]\nCurrentSong=1\nFormat=2\nCounter=0\nRandom=1\nAdd SubFolder=0\n"
                  "ShowSearchEngine=1\n",
                  {cli, dir / "ignored.txt"});
    pl::Playlist& list = w->playlist();
    // Three kept rows plus cli.ogg make four. The command line file goes behind the kept ones as
    // row 3, and ignored.txt, which is never written to disk, adds no row.
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.rowText(3), cli);
    EXPECT_EQ(list.CurrentSong, 1);
    EXPECT_EQ(list.itemIndex(), 1);
    EXPECT_EQ(list.Format, 2);
    EXPECT_FALSE(list.Counter);
    EXPECT_TRUE(w->searchEngineVisible());

    ConfigValues values;
    w->writeConfig(values);
    for (ConfigKey key :
         {ConfigKey::PlaylistVisible, ConfigKey::PlaylistTop, ConfigKey::PlaylistLeft,
          ConfigKey::PlaylistWidth, ConfigKey::PlaylistHeight, ConfigKey::PlaylistAddSubFolder,
          ConfigKey::PlaylistRandom, ConfigKey::PlaylistReverse, ConfigKey::PlaylistCounter,
          ConfigKey::PlaylistCurrentSong, ConfigKey::PlaylistFormat,
          ConfigKey::PlaylistShowSearchEngine})
        EXPECT_TRUE(values.has(key)) << int(key);
    EXPECT_FALSE(values.boolean(ConfigKey::PlaylistAddSubFolder));
    EXPECT_TRUE(values.boolean(ConfigKey::PlaylistRandom));
    EXPECT_EQ(values.integer(ConfigKey::PlaylistFormat), 2);

    list.DeleteEntry(0);
    ASSERT_TRUE(w->savePlaylistAtExit());
    // Three of the four rows are left, and 3 * 339 = 1017 bytes is the whole file: records of one
    // fixed length with nothing before or after them. A change to the record size or an added
    // header fails here.
    EXPECT_EQ(std::filesystem::file_size(dir / "Playlist.vpl"), 3u * 339u);

    // An empty kept list makes CurrentSong -1.
    pl::Playlist none;
    pl::WritePlaylistFile(none, dir / "Playlist.vpl");
    auto empty = make("[Playlist]\nCurrentSong=4\n");
    EXPECT_EQ(empty->playlist().CurrentSong, -1);
    EXPECT_EQ(empty->lblCounter->text(), "00000 of 00000");
}

TEST_F(PlaylistWindowTest, RowColours) {
    auto w = make();
    pl::Playlist& list = w->playlist();
    for (int i = 0; i < 4; ++i)
        list.AddEntry("/m/" + std::to_string(i) + ".mp3", "T", 1, ".mp3", "A");
    list.CurrentSong = 2;
    // Four rows of 13 pixels. QImage does not initialise its pixels, so the colours read below
    // have to come from the drawing itself.
    QImage image(200, 13 * 4, QImage::Format_RGB32);
    QPainter painter(&image);
    using LB = PlaylistListBox;
    // One state for each row. Row 2 gets no flag on purpose: its colours must come from
    // CurrentSong alone.
    const int states[] = {0, LB::Selected, 0, LB::Selected | LB::Focused};
    for (int i = 0; i < 4; ++i)
        w->lbPlaylistDrawItem(painter, i, QRect(0, i * 13, 200, 13), states[i]);
    painter.end();
    // Samples at x = 190, well to the right of the short text, and in the middle of the row: row 2
    // is read at y = 2 * 13 + 6 = 32.
    const auto background = [&](int row) { return QColor(image.pixel(190, row * 13 + 6)); };
    // Looks for one pixel of exactly this colour in the first 60 columns. Smoothed glyph edges are
    // blends and do not match, so the text needs at least one fully covered pixel.
    const auto hasText = [&](int row, QColor colour) {
        for (int x = 0; x < 60; ++x)
            for (int y = row * 13; y < row * 13 + 13; ++y)
                if (QColor(image.pixel(x, y)) == colour) return true;
        return false;
    };
    EXPECT_EQ(background(0), QColor(197, 207, 235));
    EXPECT_TRUE(hasText(0, Qt::black));
    EXPECT_EQ(background(1), QColor(107, 166, 231));
    EXPECT_TRUE(hasText(1, Qt::white));
    EXPECT_EQ(background(2), QColor(107, 166, 231)); // the current song, not selected
    EXPECT_TRUE(hasText(2, QColor(0, 0, 128)));
    EXPECT_EQ(background(3), QColor(107, 166, 231)); // selected and focused
    EXPECT_TRUE(hasText(3, Qt::black));
    EXPECT_FALSE(hasText(3, Qt::white));
}

TEST_F(PlaylistWindowTest, DrawingReadsTagsOfTheRowsOnScreenOnly) {
    auto w = make();
    pl::Playlist& list = w->playlist();
    {
        // The inner block ends the guard before the window is shown and drawn.
        pl::UpdateGuard guard(list);
        for (int i = 0; i < 100000; ++i)
            list.AddFile("/m/Artist - Song " + std::to_string(i) + ".mp3");
    }
    EXPECT_EQ(lookups, 0); // adding reads nothing
    // Room for ten rows of 13 pixels plus 57 pixels for the rest of the window.
    w->resize(400, 25 + 13 * 10 + 32);
    w->show();
    // grab() paints at once, without waiting for the event loop, so the count can be read on the
    // next line.
    w->lbPlaylist->viewport()->grab();
    const int shown = lookups;
    EXPECT_GT(shown, 0);
    // Ten rows fit; the limit of 12 leaves room for rows partly in view.
    EXPECT_LE(shown, 12);
    // The name is split at the hyphen and the parts are not trimmed, hence the space at the end of
    // "Artist ".
    EXPECT_EQ(list.GetEntryArtist(0), "Artist ");
    EXPECT_EQ(list.GetEntryHavetag(50000), 0);
    w->lbPlaylist->setTopRow(50000);
    w->lbPlaylist->viewport()->grab();
    EXPECT_EQ(list.GetEntryHavetag(50000), 1);
    // A second page of the same height may at most double the count. Reading the rows skipped by
    // the jump would exceed this by thousands.
    EXPECT_LE(lookups, 2 * shown);
}

TEST_F(PlaylistWindowTest, CounterAndCpuMeter) {
    auto w = make();
    // The same path 345 times gives 345 rows: duplicates are kept.
    for (int i = 0; i < 345; ++i)
        w->playlist().AddFile("/m/x.mp3");
    w->playlist().setItemIndex(11);
    w->setCpuSource([] { return 3.0; });
    w->updateCounterAndCpu();
    // The row index counts from 0 and the display from 1, so index 11 shows as 00012.
    EXPECT_EQ(w->lblCounter->text(), "00012 of 00345");
    // The bar counts hundredths of a percent: 3.0 gives 300. With a maximum of 1000 it is full at
    // 10 % load, while the text still gives the real figure.
    EXPECT_EQ(w->CpuMeter->value(), 300);
    EXPECT_EQ(w->CpuMeter->maximum(), 1000);
    EXPECT_EQ(w->CpuMeter->text(), "CPU 3.0%");

    // Both are brought up to date when the window is shown, and kept so only
    // while it is.
    auto* timer = w->findChild<QTimer*>("counterTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    w->setCpuSource([] { return 7.5; });
    w->show();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(w->CpuMeter->text(), "CPU 7.5%");
    w->hide();
    EXPECT_FALSE(timer->isActive());
}

TEST_F(PlaylistWindowTest, TheCpuMeterSitsLeftOfHideFromTheFirstShow) {
    for (const char* config : {"", "[Playlist]\nWidth=600\nHeight=300\n"}) {
        auto w = make(config);
        w->show();
        // Waits until the window is really on screen, so the positions below are those of the
        // finished layout.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        const QRect meter = w->CpuMeter->geometry();
        const QRect hide = w->titlePanel()->hideButton()->geometry();
        EXPECT_TRUE(w->titlePanel()->rect().contains(meter)) << config;
        // QRect::right() is the last pixel inside, one less than left + width, so the 1 corrects
        // that and 8 is the gap. A meter at x = 100 and 60 wide has right() 159 and wants the
        // button at 168.
        EXPECT_EQ(meter.right() + 1 + 8, hide.left()) << config;
        EXPECT_TRUE(w->CpuMeter->isVisible());
        // Readable: the fill, the trough and the counter's text and plate differ clearly.
        const QPalette m = w->CpuMeter->palette();
        // Lightness runs from 0 to 255, so the two colours must be nearly half the scale apart.
        EXPECT_GT(
            std::abs(m.color(QPalette::Text).lightness() - m.color(QPalette::Base).lightness()),
            120);
        const QPalette c = w->lblCounter->palette();
        // Without this flag the label would not fill itself with its Window colour, and the
        // contrast measured from the palette would say nothing about what is seen.
        EXPECT_TRUE(w->lblCounter->autoFillBackground());
        EXPECT_GT(std::abs(c.color(QPalette::WindowText).lightness() -
                           c.color(QPalette::Window).lightness()),
                  120);
    }
}

TEST_F(PlaylistWindowTest, TheEngineGivesTheCpuLoadAndModuleNames) {
    audio::Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    // Built without make(), whose CountingTags has no module names to give; here the answers have
    // to come from the engine.
    auto w = std::make_unique<PlaylistWindow>(dir.path(), configOf(""), std::vector<std::string>{});
    w->setEngine(engine);
    // A marker value, to show that the update really writes to the bar.
    w->CpuMeter->setValue(555);
    w->updateCounterAndCpu();
    EXPECT_NE(w->CpuMeter->value(), 555); // set from the engine's figure
    EXPECT_LE(w->CpuMeter->value(), 1000);
    // A file that is no module: the loader says so and the name rules apply.
    w->playlist().AddFile(dir.write("Some - Body.xm", "no module"));
    QImage image(100, 13, QImage::Format_RGB32);
    QPainter painter(&image);
    w->lbPlaylistDrawItem(painter, 0, QRect(0, 0, 100, 13), 0);
    painter.end();
    EXPECT_EQ(w->playlist().GetEntryArtist(0), "Some ");
    // The window was given the engine by reference, so it goes before the engine is freed.
    w.reset();
    engine.free();
}

TEST_F(PlaylistWindowTest, MenusAndWhereTheyOpen) {
    auto w = make();
    EXPECT_EQ(menuTexts(w->AddMenu), (QStringList{"Add File", "Add Dir", "-", "AddSub"}));
    EXPECT_EQ(menuTexts(w->RemMenu),
              (QStringList{"Remove Bad Files", "Remove Selected", "Remove All"}));
    EXPECT_EQ(menuTexts(w->SelMenu), (QStringList{"Select All", "Select None", "Inverse"}));
    EXPECT_EQ(menuTexts(w->OptsMenu),
              (QStringList{"Display Option", "Search Playlist", "Reversed Play", "Random Play",
                           "Shuffle List", "File IDTags"}));
    EXPECT_EQ(menuTexts(w->DisplayMenu), (QStringList{"Show/Hide Counter", "Show Full Paths",
                                                      "Show Filenames", "Show Artist + Title"}));
    EXPECT_EQ(menuTexts(w->ListMenu),
              (QStringList{"New Playlist", "Open Playlist", "Save Playlist"}));
    EXPECT_EQ(menuTexts(w->ListPopup), (QStringList{"File IDTags", "Copy File", "Go to Folder", "-",
                                                    "Erase Selected", "Erase  All", "-"}));
    EXPECT_TRUE(w->AddSub->isChecked()); // defaults
    EXPECT_TRUE(w->ShowHideCounter->isChecked());
    EXPECT_EQ(w->btnRem->toolTip(), "Remove");
    EXPECT_EQ(w->btnRem->size(), QSize(33, 21));

    w->resize(400, 200);
    const int left = w->btnOpts->mapTo(w.get(), QPoint(0, 0)).x();
    // The menu's left edge is the button's, and its top lies a fixed distance above the window's
    // bottom edge: in a window 200 high, 200 - 166 = 34. Each button has its own distance, so
    // adding entries to a menu may mean changing both.
    EXPECT_EQ(w->menuPosition(w->btnOpts), w->mapToGlobal(QPoint(left, 200 - 166)));
    EXPECT_EQ(w->menuPosition(w->btnAdd).y(), w->mapToGlobal(QPoint(0, 200 - 102)).y());
    EXPECT_EQ(w->menuPosition(w->btnList).y(), w->mapToGlobal(QPoint(0, 200 - 100)).y());

    // Goes through the actions, so their connections are tested too. The formats are the numbers
    // the Format setting uses.
    action(w.get(), "ShowFullPaths1")->trigger();
    EXPECT_EQ(w->playlist().Format, 0);
    action(w.get(), "ShowArtistTitle1")->trigger();
    EXPECT_EQ(w->playlist().Format, 2);
    action(w.get(), "ShowHideCounter1")->trigger();
    EXPECT_FALSE(w->playlist().Counter);
    action(w.get(), "SearchPlaylist1")->trigger();
    EXPECT_TRUE(w->searchEngineVisible());

    // "Inverse" right after start selects everything, then nothing.
    w->playlist().AddFile("/a.mp3");
    w->playlist().AddFile("/b.mp3");
    action(w.get(), "Inverse1")->trigger();
    EXPECT_EQ(w->playlist().selectedCount(), 2);
    action(w.get(), "Inverse1")->trigger();
    EXPECT_EQ(w->playlist().selectedCount(), 0);
}

TEST_F(PlaylistWindowTest, SearchBoxSelectsAndScrollsToHits) {
    auto w = make();
    pl::Playlist& list = w->playlist();
    // Rows 7, 17, 27, 37 and 47 get the title "Love", so the next hit in either direction is
    // known.
    for (int i = 0; i < 50; ++i)
        list.AddEntry("/m/" + std::to_string(i) + ".mp3", i % 10 == 7 ? "Love" : "Hate", 1, ".mp3",
                      "");
    list.setItemIndex(0);
    w->resize(400, 200);
    w->show();
    EXPECT_EQ(w->SearchEngine->text(), PlaylistWindow::kSearchHint);
    EXPECT_EQ(w->SearchEngine->maxLength(), 128);
    QTest::mouseClick(w->SearchEngine, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w->SearchEngine->selectedText(), PlaylistWindow::kSearchHint); // typing replaces it
    // The leading letter is not part of the searched text: "tlove" finds the title "Love", and
    // case does not matter. Of the five hits only the first is selected.
    w->SearchEngine->setText("tlove");
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{7}));
    EXPECT_EQ(w->lbPlaylist->topRow(), 7);
    EXPECT_EQ(list.itemIndex(), 0); // the focus does not move
    // The arrow keys search from the focused row, and a hit does not move the focus, so the test
    // moves it itself. Down from 7 reaches 17, and Up from 40 reaches 37. New hits join the
    // selection instead of replacing it.
    list.setItemIndex(7);
    QTest::keyClick(w->SearchEngine, Qt::Key_Down);
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{7, 17}));
    list.setItemIndex(40);
    QTest::keyClick(w->SearchEngine, Qt::Key_Up);
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{7, 17, 37}));
    // A leading letter that finds nothing leaves the three selected rows as they were.
    w->SearchEngine->setText("zlove");
    EXPECT_EQ(list.selectedCount(), 3);
}

TEST_F(PlaylistWindowTest, DraggingARowReordersAndDoubleClickPlays) {
    auto w = make();
    pl::Playlist& list = w->playlist();
    for (int i = 0; i < 5; ++i)
        list.AddFile("/m/" + std::to_string(i) + ".mp3");
    // Eight rows fit but there are five, which leaves empty space below the last row for the
    // second drag.
    w->resize(400, 25 + 13 * 8 + 32);
    w->show();
    QWidget* vp = w->lbPlaylist->viewport();
    const auto rowPoint = [](int row) { return QPoint(30, row * 13 + 6); };
    QTest::mousePress(vp, Qt::LeftButton, {}, rowPoint(0));
    // The pointer passes over every row on the way. Afterwards the order is 1, 2, 3, 0, 4, and the
    // focus has followed the dragged row to 3.
    for (int row = 1; row <= 3; ++row)
        QTest::mouseMove(vp, rowPoint(row));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, rowPoint(3));
    EXPECT_EQ(list.rowText(3), "/m/0.mp3");
    EXPECT_EQ(list.rowText(0), "/m/1.mp3");
    EXPECT_EQ(list.itemIndex(), 3);

    // Dropped below the last row, it goes to the end.
    QTest::mousePress(vp, Qt::LeftButton, {}, rowPoint(1));
    // y = 91 is where row 7 would be, beyond the five rows. Row 1 now holds 2.mp3, so that is the
    // file that moves to the end.
    QTest::mouseMove(vp, QPoint(30, 13 * 7));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(30, 13 * 7));
    EXPECT_EQ(list.rowText(4), "/m/2.mp3");

    // A double-click asks the program's player to play the row (the
    // missing file goes on to the media framework, which reports it).
    audio::Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    {
        // fakesink discards the sound, so no audio device is needed; sync=true makes it keep to
        // the clock as a real output would.
        player::Player player(engine, "fakesink sync=true");
        player.setPlaylist(&list);
        w->setPlayer(&player);
        std::vector<int> played;
        QObject::connect(&player, &player::Player::itemStarted,
                         [&](int i) { played.push_back(i); });
        QTest::mouseDClick(vp, Qt::LeftButton, {}, rowPoint(2));
        EXPECT_EQ(played, (std::vector<int>{2}));
        EXPECT_EQ(list.CurrentSong, 2);
        // The window keeps a plain pointer to the player, so it is cleared before the player goes
        // at the end of the block. The player in turn has to go before engine.free().
        w->setPlayer(nullptr);
    }
    engine.free();

    // Delete removes the selection; the wheel scrolls one row per message.
    list.selectNone();
    list.setSelected(0, true);
    QTest::keyClick(w->lbPlaylist, Qt::Key_Delete);
    EXPECT_EQ(list.count(), 4);
    // 24 rows no longer fit in a view of eight, so there is something to scroll.
    for (int i = 0; i < 20; ++i)
        list.AddFile("/m/more.mp3");
    // An angle of -120 is one notch downwards. sendEvent() does not take ownership of the event,
    // so the same object can be sent twice.
    QWheelEvent wheel(QPointF(30, 6), vp->mapToGlobal(QPointF(30, 6)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    w->lbPlaylist->setFocus();
    // The list needs an active window and the focus before the wheel events are sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QApplication::sendEvent(vp, &wheel);
    EXPECT_EQ(w->lbPlaylist->topRow(), 1);
    QApplication::sendEvent(vp, &wheel);
    EXPECT_EQ(w->lbPlaylist->topRow(), 2);
}

TEST_F(PlaylistWindowTest, TheRandomAndReversedSwitchesReachThePlayer) {
    audio::Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    {
        player::Player player(engine, "fakesink sync=true");
        // Declared after the player, so it is destroyed first and never holds a pointer to a
        // player that is gone.
        auto w = make("[Playlist]\nReverse=1\n");
        w->setPlayer(&player); // what the window holds when the player arrives
        EXPECT_FALSE(player.randomPlay());
        EXPECT_TRUE(player.reversedPlay());
        w->RandomPlay->setChecked(true); // and every change after
        w->ReversedPlay->setChecked(false);
        EXPECT_TRUE(player.randomPlay());
        EXPECT_FALSE(player.reversedPlay());
    }
    engine.free();
}

TEST_F(PlaylistWindowTest, DroppingMusicThenAPlaylistLeavesThePlaylistsEntries) {
    auto w = make();
    pl::Playlist other;
    other.AddFile("/from/list/one.mp3");
    other.AddFile("/from/list/two.mp3");
    const std::string pls = dir / "drop.pls";
    ASSERT_EQ(pl::WritePlaylistFile(other, pls), pl::PlaylistIoResult::Ok);
    QList<QUrl> urls;
    for (const char* n : {"a.mp3", "b.ogg", "c.wav"})
        urls << QUrl::fromLocalFile(QString::fromStdString(dir.write(n)));
    // The playlist comes last on purpose. Opening it replaces the list, so the three music files
    // added before it vanish and two rows are left.
    urls << QUrl::fromLocalFile(QString::fromStdString(pls));
    QMimeData mime;
    mime.setUrls(urls);
    w->show();
    QWidget* vp = w->lbPlaylist->viewport();
    // Qt offers a drop only after the enter event was accepted, so the test follows the same
    // order. Neither event owns the mime data, which has to outlive both.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);
    ASSERT_EQ(w->playlist().count(), 2);
    EXPECT_EQ(w->playlist().rowText(0), "/from/list/one.mp3");

    // A folder dropped alone is scanned.
    w->playlist().RemoveAll();
    dir.write("tree/x.mp3");
    // Calls the window directly instead of sending another drop; the one file inside the folder
    // becomes the one row.
    w->addSortedPaths({QString::fromStdString(dir / "tree")}, true);
    EXPECT_EQ(w->playlist().count(), 1);
}

TEST_F(PlaylistWindowTest, FilesDroppedDuringAFolderScanAreAddedWhenItEnds) {
    auto w = make();
    for (int i = 0; i < 600; ++i)
        dir.write("big/" + std::to_string(i).append(".mp3"));
    const QString late = QString::fromStdString(dir.write("late.ogg"));
    const QString lateFolder = QString::fromStdString(dir.write("later/x.wav"));
    // Dropped while the scan lets events run, as a drop from the desktop would be.
    QTimer::singleShot(0, w.get(), [&] {
        emit w->lbPlaylist->filesDropped({late});
        emit w->lbPlaylist->filesDropped({QFileInfo(lateFolder).path()});
    });
    w->addFolder(QString::fromStdString(dir / "big"));
    pl::Playlist& list = w->playlist();
    // 600 scanned files, then the late file, then the one file of the late folder. The drops wait
    // their turn and keep their order, rather than landing among the scanned rows.
    ASSERT_EQ(list.count(), 602);
    EXPECT_EQ(list.rowText(600), late.toStdString());
    EXPECT_EQ(list.rowText(601), lateFolder.toStdString());
}

TEST_F(PlaylistWindowTest, BadFileScanShowsItsProgressAndCanBeStopped) {
    auto w = make();
    pl::Playlist& list = w->playlist();
    // Real files are needed: CountingTags calls every path existing, yet the scan has to find row
    // 2 missing.
    for (int i = 0; i < 4; ++i)
        list.AddFile(i == 2 ? dir / "missing.mp3" : dir.write(std::to_string(i) + ".mp3"));
    // No current song, so no row is spared from removal.
    list.CurrentSong = -1;
    std::vector<int> seen;
    QObject::connect(w.get(), &PlaylistWindow::badFileProgress, [&](int p) { seen.push_back(p); });
    w->RemoveBadFiles();
    // The scan goes from the last row up and reports (count - row) / count, rounded, before it
    // removes the row. Row 3 gives 1/4 = 25 and row 2 gives 2/4 = 50. Row 2 is then removed, so
    // row 1 gives 2/3 = 67 and row 0 gives 3/3 = 100. Going upwards, a removal does not shift the
    // rows still to be checked.
    EXPECT_EQ(seen, (std::vector<int>{25, 50, 67, 100}));
    EXPECT_EQ(list.count(), 3);
    EXPECT_FALSE(w->pnlBadFiles->isVisible());
    EXPECT_EQ(w->lblScanPercent->text(), "100%");

    // The current song stays even when its file is missing.
    list.AddFile(dir / "gone1.mp3");
    list.AddFile(dir / "gone2.mp3");
    // Row 3 is gone1.mp3. Of the two missing files only gone2.mp3 is removed.
    list.CurrentSong = 3;
    w->RemoveBadFiles();
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.rowText(3), dir / "gone1.mp3");

    // "&Stop" during the second row leaves it and the rows before it alone.
    list.AddFile(dir / "gone3.mp3");
    list.AddFile(dir / "gone4.mp3");
    // The first connection is still in place and keeps filling this vector, so it has to start
    // empty for the count below.
    seen.clear();
    // Slots run in the order they were connected, so the value has already been added when this
    // one looks at the size. The second report belongs to gone3.mp3, the second row from the end:
    // gone4.mp3 is already removed, and gone3.mp3 stays although its file is missing.
    QObject::connect(w.get(), &PlaylistWindow::badFileProgress, [&] {
        if (seen.size() == 2) w->btnStop->click();
    });
    w->RemoveBadFiles();
    ASSERT_EQ(list.count(), 5);
    EXPECT_EQ(list.rowText(4), dir / "gone3.mp3");
}

TEST_F(PlaylistWindowTest, AFolderScanKeepsTheWindowResponsiveAndStops) {
    auto w = make();
    for (int i = 0; i < 2000; ++i)
        dir.write("big/" + std::to_string(i).append(".mp3"));
    // The click waits in the event queue until the scan lets events run.
    QTimer::singleShot(0, w->btnStop, &QPushButton::click);
    w->addFolder(QString::fromStdString(dir / "big"));
    // Stopping keeps the files found so far. The folder must be large enough for the scan to let
    // events run before it is through; with too few files the second check would fail.
    EXPECT_GT(w->playlist().count(), 0);
    EXPECT_LT(w->playlist().count(), 2000);
    EXPECT_FALSE(w->pnlBadFiles->isVisible());
    // Without a stop the whole folder comes in.
    w->playlist().RemoveAll();
    // Also shows that the earlier stop is forgotten when a new scan starts.
    w->addFolder(QString::fromStdString(dir / "big"));
    EXPECT_EQ(w->playlist().count(), 2000);
}

TEST_F(PlaylistWindowTest, PlaylistDialogsToolsAndMessages) {
    auto w = make();
    pl::Playlist& list = w->playlist();
    list.AddFile("/m/a.mp3");
    list.AddFile("/m/b.mp3");
    list.AddFile("/m/c.mp3");
    // The number is the chosen file type and decides the extension, which is added even to a name
    // that has one: type 1 turns "list.pls" into "list.pls.vpl".
    w->savePlaylistChosen(QString::fromStdString(dir / "list.pls"), 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "list.pls.vpl"));
    w->savePlaylistChosen(QString::fromStdString(dir / "list"), 3);
    EXPECT_TRUE(std::filesystem::exists(dir / "list.m3u"));
    w->savePlaylistChosen(QString::fromStdString(dir / "no/such/list"), 2);
    // The folder does not exist, so writing fails. Comparing the whole list also proves that the
    // two saves before it gave no message.
    EXPECT_EQ(messages, QStringList{"An error occured while recording the playlist."});

    list.CurrentSong = 2;
    w->openPlaylistChosen(QString::fromStdString(dir / "list.pls.vpl"));
    EXPECT_EQ(list.count(), 3);
    // The opened list has three rows again, so row 2 still exists and stays the current song.
    EXPECT_EQ(list.CurrentSong, 2);
    w->openPlaylistChosen(QString::fromStdString(dir / "missing.m3u"));
    // A playlist that cannot be read still empties the list, and adds one message to the earlier
    // one.
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(messages.size(), 2);

    list.AddFile("/m/a b.mp3");
    list.AddFile("/m/c.mp3");
    list.AddFile("/m/d.mp3");
    list.setSelected(0, true);
    list.setSelected(2, true);
    w->CopyFile();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    // The selected rows are copied from the bottom up: row 2 before row 0.
    EXPECT_EQ(copied->urls(),
              (QList<QUrl>{QUrl::fromLocalFile("/m/d.mp3"), QUrl::fromLocalFile("/m/a b.mp3")}));
    // The form GNOME file managers read: the action on the first line, then one URL per line, with
    // the space encoded as %20 and no line break at the end.
    EXPECT_EQ(copied->data("x-special/gnome-copied-files"),
              "copy\nfile:///m/d.mp3\nfile:///m/a%20b.mp3");

    // Row 1 has the focus while rows 0 and 2 are selected, so this shows that the focus decides
    // which file is shown.
    list.setItemIndex(1);
    w->GotoFolder();
    EXPECT_EQ(shownInFileManager, QStringList{"/m/c.mp3"});
    // Without a focused row nothing is handed to the file manager, and the count stays at 1.
    list.setItemIndex(-1);
    w->GotoFolder();
    EXPECT_EQ(shownInFileManager.size(), 1);
}
