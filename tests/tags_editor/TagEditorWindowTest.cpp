// The tag editor window driven as a user would: the pages it fills for each
// kind of file, Save and Remove through its buttons read back by eyeD3,
// vorbiscomment and ffprobe with the audio unchanged, the messages, and
// Previous/Next over the playlist.

#include "EditorFixtures.h"

#include "audio/Engine.h"
#include "playlist/Playlist.h"
#include "tags/editor/TagEditorWindow.h"
#include "ui/InterfaceFont.h"
#include "ui/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Holds a playlist, a parent window and an editor joined to both. The playlist and the parent are
// declared before the editor because it is given pointers to them, and members are destroyed in
// reverse order.
struct TagEditor : ::testing::Test {
    test::TempDir dir{"velmora-tageditor-window"};
    playlist::Playlist list;
    QWidget mainWindow;
    // A pointer, so that a test can destroy the editor before its own locals go, as the module
    // test does with its engine.
    std::unique_ptr<TagEditorWindow> editor;
    // The texts shown since the last takeMessages, oldest first.
    QStringList messages;

    void SetUp() override {
        // Collects the texts in place of showing them. The function holds this, so TearDown has to
        // take it out before the fixture is gone.
        ui::setMessagePresenter(
            [this](QMessageBox::Icon, const QString& text) { messages << text; });
        // A known place and size for the parent, against which the centring of the editor is
        // checked.
        mainWindow.setGeometry(100, 100, 600, 500);
        editor = std::make_unique<TagEditorWindow>(&mainWindow);
        editor->setPlaylist(&list);
    }
    void TearDown() override {
        // The editor goes while the presenter, the playlist and the parent window are still there.
        editor.reset();
        ui::setMessagePresenter({});
    }
    // Adds the file as a row and makes it the focused one.
    int addRow(const std::filesystem::path& path) {
        // Only moves the focus: the editor's pages keep the earlier file until it is opened,
        // refreshed or stepped to another row. The file need not exist.
        list.AddFile(path.string());
        list.setItemIndex(list.count() - 1);
        return list.count() - 1;
    }
    void open() {
        // toggle would hide a window that is already shown, so it is called only when needed.
        if (!editor->isVisible()) editor->toggle();
        ASSERT_TRUE(editor->isVisible());
    }
    void click(QAbstractButton* button) {
        // Qt ignores a click on a disabled button, which would look like an action without a
        // message. A failed ASSERT here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString front() const {
        return editor->PageControl->tabText(editor->PageControl->currentIndex());
    }
    // Joins the texts with "|" and empties the list, so each check sees only what came since the
    // previous one; no messages give "".
    QString takeMessages() {
        const QString all = messages.join("|");
        messages.clear();
        return all;
    }
};

TEST_F(TagEditor, WindowPagesCaptionsAndHints) {
    EXPECT_EQ(editor->size(), QSize(437, 429));
    EXPECT_EQ(editor->titlePanel()->captionLabel()->text(), "Tags Editor");
    const QStringList tabs = {"ID3TagV1",  "ID3TagV2",   "WMA File",
                              "OGGVorbis", "Music File", "WAV Header"};
    ASSERT_EQ(editor->PageControl->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(editor->PageControl->tabText(i), tabs[i]);
    // Each page has its own set of buttons, so the captions and hints are checked on all six sets.
    for (const auto* b : {&editor->id3v1Buttons, &editor->id3v2Buttons, &editor->wmaButtons,
                          &editor->oggButtons, &editor->musicButtons, &editor->wavButtons}) {
        EXPECT_EQ(b->previous->text(), "Previous");
        EXPECT_EQ(b->save->toolTip(), "Save");
        EXPECT_EQ(b->close->text(), "Close");
        // The Next button of the ID3v2 page is the one without a hint.
        EXPECT_EQ(b->next->toolTip(), b == &editor->id3v2Buttons ? "" : "Next");
    }
    EXPECT_EQ(editor->id3v1Buttons.save->objectName(), "SaveTag");
    EXPECT_EQ(editor->musicButtons.close->objectName(), "Button3");
    EXPECT_FALSE(editor->musicButtons.save->isEnabled());
    EXPECT_FALSE(editor->wavButtons.remove->isEnabled());
    EXPECT_FALSE(editor->GenreComboBox->isEditable());
    // The empty item and 148 genres, so genre 17, Rock, is at index 18.
    ASSERT_EQ(editor->GenreComboBox->count(), 149);
    EXPECT_EQ(editor->GenreComboBox->itemText(0), "");
    EXPECT_EQ(editor->GenreComboBox->itemText(18), "Rock");
    EXPECT_EQ(editor->Genre2->maxLength(), 250);
    EXPECT_EQ(editor->CommentsWMA->lineWrapMode(), QPlainTextEdit::NoWrap);

    // Shown only with a focused row; Close, Hide and the close command hide it.
    editor->toggle();
    EXPECT_FALSE(editor->isVisible());
    // No page reads a .mid file, so the row serves to open the window although the file does not
    // exist.
    addRow(dir / "none.mid");
    editor->toggle();
    EXPECT_TRUE(editor->isVisible());
    // Centred on the parent, with up to two pixels in all allowed for halving odd sizes.
    EXPECT_LE((editor->geometry().center() - mainWindow.frameGeometry().center()).manhattanLength(),
              2);
    // QTest sends the click straight to the button, so the Ogg page does not have to be in front.
    QTest::mouseClick(editor->oggButtons.close, Qt::LeftButton);
    EXPECT_FALSE(editor->isVisible());
    editor->toggle();
    editor->close();
    EXPECT_FALSE(editor->isVisible());
    // The first call shows the window and the second hides it.
    editor->toggle();
    editor->toggle();
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(TagEditor, Mp3SaveAndRemoveReadBackByEyeD3) {
    REQUIRE_TOOLS("lame", "sox", "ffmpeg", "eyeD3");
    const auto mp3 = test::makeTaggedMp3(dir, "song.mp3");
    const std::string audio = test::audioChecksum(mp3);
    // Without this, two empty sums from a decoder that failed would compare equal and the later
    // audio checks would prove nothing.
    ASSERT_FALSE(audio.empty());
    addRow(mp3);
    open();
    EXPECT_EQ(front(), "ID3TagV2");
    EXPECT_EQ(editor->TagExists->text(), "Yes");
    EXPECT_EQ(editor->TagVersion->text(), "1.1");
    EXPECT_EQ(editor->Title->text(), "Alpha");
    EXPECT_EQ(editor->GenreComboBox->currentText(), "Rock");
    EXPECT_EQ(editor->TagVersion2->text(), "2.3");
    EXPECT_EQ(editor->Artist2->text(), "Band");
    EXPECT_EQ(editor->TrackNr2->text(), "7");
    EXPECT_TRUE(messages.isEmpty()) << takeMessages().toStdString();

    // ID3v2: text outside Windows-1252 is kept.
    editor->Title2->setText("Пісня 東京");
    editor->Artist2->setText("Ærøskøbing Orkester");
    // 300 fits ID3v2, which stores the track as text; the same number is refused for ID3v1 below.
    editor->TrackNr2->setText("300");
    editor->Composer2->setText("Composer Ω");
    click(editor->id3v2Buttons.save);
    EXPECT_EQ(takeMessages(), "Tag succesfully saved!");
    EXPECT_EQ(test::eyeD3Field(mp3, 2, "title"), "Пісня 東京");
    EXPECT_EQ(test::eyeD3Field(mp3, 2, "artist"), "Ærøskøbing Orkester");
    EXPECT_EQ(test::eyeD3Field(mp3, 2, "track"), "300");
    EXPECT_EQ(editor->Title2->text(), "Пісня 東京"); // filled again from the file
    // The cover lame put in is still there.
    EXPECT_NE(test::eyeD3Listing(mp3, 2).find("Image: [Size: "), std::string::npos)
        << test::eyeD3Listing(mp3, 2);

    // ID3v1: a track beyond 255 is refused and the file stays as it is.
    const std::string bytes = test::fileBytesChecksum(mp3);
    editor->Title->setText("Café du Monde");
    editor->TrackNr->setText("300");
    click(editor->id3v1Buttons.save);
    EXPECT_EQ(takeMessages(), "Track number must be 0 to 255");
    EXPECT_EQ(test::fileBytesChecksum(mp3), bytes);
    // Only the track and the genre are set again. The title typed before the refusal must still be
    // in its field, as the next save is expected to write it.
    editor->TrackNr->setText("9");
    editor->GenreComboBox->setCurrentIndex(0);
    click(editor->id3v1Buttons.save);
    EXPECT_EQ(takeMessages(), "Tag succesfully saved!");
    EXPECT_EQ(test::eyeD3Field(mp3, 1, "title"), "Café du Monde");
    EXPECT_EQ(test::eyeD3Field(mp3, 1, "track"), "9");
    EXPECT_EQ(editor->GenreComboBox->currentIndex(), 0); // 255: no genre
    // Covers the ID3v2 save and the ID3v1 save together.
    EXPECT_EQ(test::audioChecksum(mp3), audio);

    click(editor->id3v1Buttons.remove);
    EXPECT_EQ(takeMessages(), "Tag succesfully removed!");
    EXPECT_EQ(editor->TagExists->text(), "No");
    EXPECT_FALSE(test::eyeD3HasTag(mp3, 1));
    // Removing one version must leave the other in place; the ID3v2 tag is removed on its own
    // below.
    EXPECT_TRUE(test::eyeD3HasTag(mp3, 2));
    click(editor->id3v2Buttons.remove);
    EXPECT_EQ(takeMessages(), "Tag succesfully removed!");
    EXPECT_EQ(editor->TagExists2->text(), "No");
    EXPECT_FALSE(test::eyeD3HasTag(mp3, 2));
    EXPECT_EQ(test::audioChecksum(mp3), audio);
    // Removing again: the ID3v2 reader finds nothing to remove.
    click(editor->id3v2Buttons.remove);
    // The path turns into a std::string by itself here, which std::filesystem allows where paths
    // are made of char.
    EXPECT_EQ(takeMessages(), "Can not remove tag from the file: " + QString::fromStdString(mp3));
}

TEST_F(TagEditor, OggSaveAndRemoveReadBackByVorbiscomment) {
    REQUIRE_TOOLS("oggenc", "sox", "ffmpeg", "vorbiscomment");
    const auto ogg = test::makeTaggedOgg(dir, "song.ogg");
    const std::string audio = test::audioChecksum(ogg);
    addRow(ogg);
    open();
    EXPECT_EQ(front(), "OGGVorbis");
    EXPECT_EQ(editor->TitleOgg->text(), "Ogg Title");
    EXPECT_EQ(editor->TrackNoOgg->text(), "3");
    EXPECT_EQ(editor->lbLengthOGG->text(), "Length: 0:01");
    EXPECT_EQ(editor->lbVendor1OGG->text(), "Xiph.Org libVorbis I 20200704");
    EXPECT_EQ(editor->lbVendor2OGG->text(), "(Reducing Environment)");
    EXPECT_EQ(editor->TagExists2->text(), "No"); // the ID3v2 page is filled too
    // An Ogg file may carry an ID3v2 tag in front, so that page can be saved even though the tag
    // is not there yet.
    EXPECT_TRUE(editor->id3v2Buttons.save->isEnabled());
    EXPECT_FALSE(editor->id3v1Buttons.save->isEnabled());

    editor->TitleOgg->setText("Ода 東京");
    editor->TrackNoOgg->setText("12");
    // The artist and the other fields are left as they were filled; the check for "ARTIST=Ogg
    // Artist" below shows that a save writes them back.
    editor->CommentOgg->setPlainText("line one");
    click(editor->oggButtons.save);
    EXPECT_EQ(takeMessages(), "Tag succesfully saved!");
    const std::string comments = test::vorbisComments(ogg);
    EXPECT_NE(comments.find("TITLE=Ода 東京"), std::string::npos) << comments;
    EXPECT_NE(comments.find("TRACKNUMBER=12"), std::string::npos) << comments;
    EXPECT_NE(comments.find("ARTIST=Ogg Artist"), std::string::npos) << comments;
    // Above the limit of 65535, so this save is refused; the audio check after it covers the
    // accepted save and the refused one.
    editor->TrackNoOgg->setText("70000");
    click(editor->oggButtons.save);
    EXPECT_EQ(takeMessages(), "Track number must be 0 to 65535");
    EXPECT_EQ(test::audioChecksum(ogg), audio);

    click(editor->oggButtons.remove);
    EXPECT_EQ(takeMessages(), "Tag succesfully removed!");
    // With no comments left, vorbiscomment -l prints nothing at all.
    EXPECT_EQ(test::vorbisComments(ogg), "");
    EXPECT_EQ(editor->TitleOgg->text(), "");
    EXPECT_EQ(test::audioChecksum(ogg), audio);
}

TEST_F(TagEditor, WmaSaveAndRemoveReadBackByFfprobe) {
    REQUIRE_TOOLS("ffmpeg", "ffprobe");
    const auto wma = test::makeTaggedWma(dir, "song.wma");
    const std::string audio = test::audioChecksum(wma);
    addRow(wma);
    open();
    EXPECT_EQ(front(), "WMA File");
    EXPECT_EQ(editor->TitleWMA->text(), "Wma Title");
    EXPECT_TRUE(editor->lbLengthWMA->text().startsWith("Length: 0:01."));
    EXPECT_EQ(editor->lbChannelsWMA->text(), "Channels: 2");

    // The name is in letters outside Windows-1252, so it comes back whole only if the tag keeps
    // Unicode.
    editor->TitleWMA->setText("Заголовок 東京");
    editor->ComposerWMA->setText("Bach");
    editor->LyricsWMA->setPlainText("la la\nla");
    click(editor->wmaButtons.save);
    EXPECT_EQ(takeMessages(), ""); // no message on success
    EXPECT_EQ(test::ffprobeTag(wma, "title"), "Заголовок 東京");
    EXPECT_EQ(test::ffprobeTag(wma, "composer"), "Bach");
    EXPECT_EQ(test::audioChecksum(wma), audio);

    click(editor->wmaButtons.remove);
    EXPECT_EQ(takeMessages(), "Tag succesfully removed!");
    // ffprobeTag gives "" for a tag that is not in the file, so these checks mean that the fields
    // are gone.
    EXPECT_EQ(test::ffprobeTag(wma, "title"), "");
    EXPECT_EQ(test::ffprobeTag(wma, "composer"), "");
    EXPECT_EQ(editor->TitleWMA->text(), "");
    EXPECT_EQ(test::audioChecksum(wma), audio);
}

TEST_F(TagEditor, ReadOnlyPagesWavAndModule) {
    REQUIRE_TOOLS("sox");
    addRow(test::makeWav(dir, "tone.wav", 3.0));
    open();
    EXPECT_EQ(front(), "WAV Header");
    EXPECT_EQ(editor->ValidHeaderWAV->text(), "Yes");
    EXPECT_EQ(editor->SampleRateWAV->text(), "44100 hz");
    EXPECT_EQ(editor->DurationWAV->text(), "00:03");
    // The WAV page is only for reading, so Save and Remove are off on every page that could write
    // a tag; one enabled button fails the check.
    for (const auto* b :
         {&editor->id3v1Buttons, &editor->id3v2Buttons, &editor->wmaButtons, &editor->oggButtons})
        EXPECT_FALSE(b->save->isEnabled() || b->remove->isEnabled());

    const std::filesystem::path xm = "/usr/share/games/njam/data/dali.xm";
    if (!std::filesystem::exists(xm)) GTEST_SKIP() << "njam-data is not installed";
    audio::Engine engine;
    ASSERT_TRUE(engine.init(0, 44100));
    // The engine is handed over before the module's row is visited, since the Music page is filled
    // through it.
    editor->setEngine(engine);
    std::filesystem::copy_file(xm, dir / "dali.xm");
    // Takes the focus to row 1 without filling the pages, so the two steps below go from 1 to 0
    // and back to 1, each filling the pages anew.
    addRow(dir / "dali.xm");
    editor->NextBtnClick(); // wraps to the first row, the WAV
    editor->NextBtnClick();
    EXPECT_EQ(front(), "Music File");
    EXPECT_FALSE(editor->MusicNameXM->text().isEmpty());
    ASSERT_GT(editor->InstrumentsXM->count(), 0);
    EXPECT_TRUE(editor->InstrumentsXM->item(0)->text().startsWith("1 "));
    EXPECT_GT(editor->SamplesXM->count(), 0);
    EXPECT_EQ(editor->ValidHeaderWAV->text(), ""); // every page cleared first
    // The editor was given the engine, a local that ends before TearDown runs, so it is destroyed
    // here first. The reset in TearDown then finds an empty pointer and does nothing.
    editor.reset();
    engine.free();
}

// Fill from A, move the playlist's focus to B, press Save: A is written, B not.
TEST_F(TagEditor, SaveActsOnTheFileThePagesCameFrom) {
    REQUIRE_TOOLS("lame", "sox", "ffmpeg", "eyeD3");
    const auto a = test::makeTaggedMp3(dir, "a.mp3");
    const auto b = test::makeTaggedMp3(dir, "b.mp3");
    // Both files get the same tags from the same maker, so the checksum of B is what shows a write
    // that went to the wrong file.
    const std::string bBefore = test::fileBytesChecksum(b);
    addRow(a);
    open();
    const int rowB = addRow(b);
    // Makes sure that the playlist really points at B; otherwise the saves below would prove
    // nothing.
    ASSERT_EQ(list.itemIndex(), rowB);
    editor->Title2->setText("Only A");
    click(editor->id3v2Buttons.save);
    EXPECT_EQ(takeMessages(), "Tag succesfully saved!");
    editor->Title->setText("Only A too");
    // The message of this save is not taken here, so it comes first in the joined text checked
    // after the removals.
    click(editor->id3v1Buttons.save);
    EXPECT_EQ(test::eyeD3Field(a, 2, "title"), "Only A");
    EXPECT_EQ(test::eyeD3Field(a, 1, "title"), "Only A too");
    EXPECT_EQ(test::fileBytesChecksum(b), bBefore);
    // Removal too; its failure message names A.
    click(editor->id3v2Buttons.remove);
    click(editor->id3v2Buttons.remove);
    // Three texts in order: the ID3v1 save, the first removal, and the second removal, which finds
    // no tag left and names A.
    EXPECT_EQ(takeMessages(), "Tag succesfully saved!|Tag succesfully removed!|"
                              "Can not remove tag from the file: " +
                                  QString::fromStdString(a));
    EXPECT_EQ(test::fileBytesChecksum(b), bBefore);
}

// What a refresh leaves for each kind of file: the page in front, the pages
// cleared, the buttons.
TEST_F(TagEditor, RefreshStatesByKindOfFile) {
    REQUIRE_TOOLS("lame", "sox", "ffmpeg");
    const auto mp3 = test::makeTaggedMp3(dir, "a.mp3");
    const auto flac = test::makeFlac(dir, "a.flac");
    const auto mpc = dir / "a.mpc";
    // The same FLAC bytes under another extension: the pages and buttons go by the name and not by
    // the content.
    std::filesystem::copy_file(flac, mpc);
    addRow(mp3);
    open();
    // The starting point for the loop, where each further file must leave this page in front.
    ASSERT_EQ(front(), "ID3TagV2");
    const std::string flacBytes = test::fileBytesChecksum(flac);
    // b.mid and c.mtm do not exist. No page is filled for them, so nothing looks for the file and
    // no message appears.
    for (const auto& other : {flac, mpc, dir / "b.mid", dir / "c.mtm"}) {
        SCOPED_TRACE(other.string());
        addRow(other);
        // Adding a row does not fill the pages, so the refresh is asked for here.
        editor->refresh();
        EXPECT_EQ(front(), "ID3TagV2"); // unchanged
        EXPECT_EQ(editor->Title->text(), "");
        EXPECT_EQ(editor->Title2->text(), "");
        EXPECT_EQ(editor->TagExists->text(), "");
        for (const auto* b : {&editor->id3v1Buttons, &editor->id3v2Buttons, &editor->wmaButtons,
                              &editor->oggButtons}) {
            EXPECT_FALSE(b->save->isEnabled());
            EXPECT_FALSE(b->remove->isEnabled());
        }
        EXPECT_TRUE(messages.isEmpty()) << takeMessages().toStdString();
    }
    // Refreshing must not write, and the FLAC file is still the same byte for byte.
    EXPECT_EQ(test::fileBytesChecksum(flac), flacBytes);
}

TEST_F(TagEditor, MissingFilesAreReported) {
    const QString mp3 = QString::fromStdString(dir.file("gone.mp3"));
    addRow(dir / "gone.mp3");
    open();
    // The same text twice: an .mp3 fills both ID3 pages, and each of them reports the missing
    // file.
    EXPECT_EQ(takeMessages(),
              "The file does not exist: " + mp3 + "|The file does not exist: " + mp3);
    EXPECT_EQ(editor->TagExists->text(), "");
    // The buttons go by the extension, so Save stays enabled for a missing file and the failure
    // comes as a message.
    click(editor->id3v1Buttons.save);
    EXPECT_EQ(takeMessages(), "Can not save tag to the file: " + mp3);
    click(editor->id3v2Buttons.remove);
    EXPECT_EQ(takeMessages(), "Can not remove tag from the file: " + mp3);

    // A missing Ogg file: reported, and the refresh goes on to the ID3v2 page.
    const QString ogg = QString::fromStdString(dir.file("gone.ogg"));
    addRow(dir / "gone.ogg");
    editor->refresh();
    EXPECT_EQ(takeMessages(),
              "The file does not exist: " + ogg + "|The file does not exist: " + ogg);
    // The extension decides which page is in front, even when the file could not be read.
    EXPECT_EQ(front(), "OGGVorbis");
    click(editor->oggButtons.save);
    EXPECT_EQ(takeMessages(), "Can not save tag to the file: " + ogg);
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.ogg"));
}

TEST_F(TagEditor, PreviousAndNextWalkThePlaylist) {
    for (int i = 0; i < 5; ++i)
        list.AddFile(dir.file("row" + std::to_string(i) + ".mid"));
    // The playing song and the focused row are separate; a value of 2 would show if a step changed
    // the wrong one.
    list.CurrentSong = 2;
    list.setItemIndex(0);
    open();
    // From row 0 of 5 Previous wraps to the last row, 4.
    editor->PrevBtnClick();
    EXPECT_EQ(list.itemIndex(), 4);
    // The walk does not depend on which page's button is used, so the clicks below take a
    // different page each time; here 4 wraps to 0.
    click(editor->wavButtons.next);
    EXPECT_EQ(list.itemIndex(), 0);
    click(editor->id3v2Buttons.next);
    EXPECT_EQ(list.itemIndex(), 1);
    click(editor->oggButtons.previous);
    EXPECT_EQ(list.itemIndex(), 0);
    // With no row focused, Next starts at the first one.
    list.setItemIndex(-1);
    editor->NextBtnClick();
    EXPECT_EQ(list.itemIndex(), 0);
    EXPECT_EQ(list.CurrentSong, 2); // what plays does not change

    list.RemoveAll();
    list.AddFile(dir.file("only.mid"));
    list.setItemIndex(0);
    // With a single row there is nowhere to step, so the focus stays where it is in both
    // directions.
    editor->NextBtnClick();
    editor->PrevBtnClick();
    EXPECT_EQ(list.itemIndex(), 0);
}

TEST_F(TagEditor, EveryTextFitsOnEveryPage) {
    REQUIRE_TOOLS("oggenc", "lame", "sox", "ffmpeg");
    // The font belongs to the whole application, so it is put back at the end for the tests that
    // follow.
    const QFont before = QApplication::font();
    ui::installInterfaceFont();
    // A window of its own, made after the font is installed; the fixture's editor was built with
    // the earlier font.
    TagEditorWindow window(&mainWindow);
    window.setPlaylist(&list);
    addRow(test::makeTaggedOgg(dir, "a.ogg"));
    addRow(test::makeTaggedWma(dir, "a.wma"));
    addRow(test::makeWav(dir, "a.wav"));
    window.show();
    // Each row fills other pages with texts of other lengths, so every page is measured again for
    // each file.
    for (int row = 0; row < list.count(); ++row) {
        list.setItemIndex(row);
        window.refresh();
        for (int page = 0; page < window.PageControl->count(); ++page) {
            window.PageControl->setCurrentIndex(page);
            // Lets the layout settle after the page change; until then the widths measured below
            // may be old.
            QApplication::processEvents();
            for (QWidget* w : window.findChildren<QWidget*>()) {
                // Skips what is on the pages behind, which the loop measures when their turn
                // comes.
                if (!w->isVisibleTo(&window)) continue;
                const QFontMetrics m(w->font());
                if (auto* label = qobject_cast<QLabel*>(w)) {
                    EXPECT_LE(m.horizontalAdvance(label->text()), label->contentsRect().width())
                        << label->text().toStdString();
                } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                    // The style is asked for the space inside the button's frame, since the full
                    // width of the button would let a text run into its border.
                    QStyleOptionButton opt;
                    opt.initFrom(button);
                    const QRect room = button->style()->subElementRect(
                        QStyle::SE_PushButtonContents, &opt, button);
                    EXPECT_LE(m.horizontalAdvance(button->text()), room.width())
                        << button->text().toStdString();
                }
            }
        }
    }
    // The checks above are EXPECT, which do not leave the test, so this line is reached even when
    // a text is too wide.
    QApplication::setFont(before);
}

} // namespace
