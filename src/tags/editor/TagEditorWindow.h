#pragma once
// The tag editor window: borderless, client size 437 x 429, title "Tags
// Editor" with "Hide"; placed at the centre of the main window when shown.
// Six pages (ID3v1, ID3v2, WMA, Ogg Vorbis, tracker module, WAV header) show
// the playlist's focused file; the ID3, Ogg and WMA pages save and remove
// their tags. What each page shows and what a save writes is decided by
// tageditor::EditorModel; this window copies its texts into the controls and
// back. Save and Remove act on the file the pages were filled from.

#include "tags/editor/core/EditorLogic.h"
#include "ui/ToolWindow.h"

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace velmora::playlist {
class Playlist;
}
namespace audio {
class Engine;
}

class TagEditorWindow : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    explicit TagEditorWindow(QWidget* mainWindow, QWidget* parent = nullptr);

    // The playlist whose focused row the pages show (not owned; it outlives the window).
    void setPlaylist(velmora::playlist::Playlist* playlist) { playlist_ = playlist; }
    // The engine the module page loads modules with (initialised; outlives the window).
    void setEngine(audio::Engine& engine);

    // Shows the window (which refreshes it) or hides it; showing needs a
    // focused playlist row. "File IDTags" and the hot key call this.
    void toggle();
    // Fills the pages from the playlist's focused row.
    void refresh();

    const velmora::tageditor::EditorModel& model() const { return model_; }

    QTabWidget* PageControl = nullptr;
    QWidget* ID3V1Sheet = nullptr;
    QWidget* ID3V2Sheet = nullptr;
    QWidget* WMASheet = nullptr;
    QWidget* OGGVorbisSheet = nullptr;
    QWidget* MusicSheet = nullptr;
    QWidget* WAVSheet = nullptr;

    // The five buttons of one page.
    struct PageButtons {
        QPushButton* previous = nullptr;
        QPushButton* next = nullptr;
        QPushButton* save = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* close = nullptr;
    };
    PageButtons id3v1Buttons, id3v2Buttons, wmaButtons, oggButtons, musicButtons, wavButtons;

    // ID3v1
    QLineEdit *TagExists, *TagVersion, *Title, *TrackNr, *Artist, *Album, *Year, *Comments;
    QComboBox* GenreComboBox;
    // ID3v2
    QLineEdit *TagExists2, *Size2, *TagVersion2, *Title2, *Artist2, *Album2, *TrackNr2, *Year2,
        *Genre2, *Comments2, *Copyright2, *Encoder2, *Composer2, *Language2, *OrigArtist2, *Link2;
    // WMA
    QLabel *lbSizeWMA, *lbLengthWMA, *lbBitrateWMA, *lbSamplingrateWMA, *lbChannelsWMA, *lbVBRWMA,
        *lbVersionWMA;
    QLineEdit *ArtistWMA, *TitleWMA, *AlbumWMA, *GenreWMA, *YearWMA, *TrackWMA, *EncoderWMA,
        *ComposerWMA, *CopyrightWMA, *UrlWMA;
    QPlainTextEdit *CommentsWMA, *LyricsWMA;
    // Ogg Vorbis
    QLineEdit *TitleOgg, *ArtistOgg, *AlbumOgg, *TrackNoOgg, *DateOgg, *GenreOgg;
    QPlainTextEdit* CommentOgg;
    QLabel *lbLengthOGG, *lbAverageBitrateOGG, *lbFileSizeOGG, *lbNominalBitrateOGG, *lbChannelsOGG,
        *lbSamplingRateOGG, *lbSerialNoOGG, *lbVersionOGG, *lbVendor1OGG, *lbVendor2OGG;
    // Music
    QLineEdit *MusicNameXM, *MusicMessageXM;
    QListWidget *SamplesXM, *InstrumentsXM;
    // WAV
    QLineEdit *ValidHeaderWAV, *FormatWAV, *ChannelModeWAV, *SampleRateWAV, *BytesPerSecondWAV,
        *BlockAlignWAV, *BitsPerSampleWAV, *HeaderSizeWAV, *FileSizeWAV, *DurationWAV;

    // The button handlers.
    void PrevBtnClick();
    void NextBtnClick();
    void SaveTagClick();
    void SaveTag2Click();
    void SaveTagOGGClick();
    void SaveTagWMAClick();
    void RemoveTagClick();
    void RemoveTag2Click();
    void RemoveTagOGGClick();
    void RemoveTagWMAClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildId3v1Page();
    QWidget* buildId3v2Page();
    QWidget* buildWmaPage();
    QWidget* buildOggPage();
    QWidget* buildMusicPage();
    QWidget* buildWavPage();
    PageButtons addButtons(QWidget* page, const std::array<const char*, 5>& names,
                           bool nextHint = true);

    void clearId3v1();
    void clearId3v2();
    void clearWma();
    void clearOgg();
    void clearMusic();
    void clearWav();
    void clearAll();
    void fillId3v1();
    void fillId3v2();
    void fillWma();
    void fillOgg();
    void fillMusic();
    void fillWav();
    void fillPage(velmora::tageditor::Page page);
    void setEditButtons(const velmora::tageditor::EditButtons& buttons);
    void showMessages(const std::vector<velmora::tageditor::Message>& messages);

    QWidget* mainWindow_;
    velmora::playlist::Playlist* playlist_ = nullptr;
    velmora::tageditor::EditorModel model_;
};
