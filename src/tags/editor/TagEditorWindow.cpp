/*
 * Shows and edits the tags of the selected playlist row on six tabs, with model_ doing the reading
 * and writing. The constructor builds every page before it first clears them; afterwards refresh()
 * hands the row's path and extension to the model, blanks all pages and fills those the returned
 * plan lists. The fill functions take no path and ask the model, so model_.refresh has to run
 * before them. The Save slots collect the controls into an edit record, the Remove slots just call
 * the model, and both then show its messages; stepping to another row or showing the window again
 * refills the pages and drops unsaved edits.
 */
#include "tags/editor/TagEditorWindow.h"

#include "playlist/Playlist.h"
#include "tags/Genres.h"
#include "tags/editor/core/ModuleTexts.h"
#include "ui/InterfaceFont.h"
#include "ui/Messages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace velmora;
using namespace velmora::tageditor;

namespace {

// Model texts are UTF-8 in std::string; fromStdString decodes them as such, and the utf8() helpers
// do the reverse on the way back.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}
std::string utf8(const QLineEdit* edit) {
    return edit->text().toStdString();
}
// toPlainText gives line breaks as '\n', so a memo of two lines reaches the model as "a\nb".
std::string utf8(const QPlainTextEdit* memo) {
    return memo->toPlainText().toStdString();
}

// The parent owns the edit, so the pointers kept in the window's members stay valid as long as
// their page exists.
QLineEdit* makeEdit(QWidget* parent, const char* name, bool readOnly = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    edit->setFixedHeight(20);
    return edit;
}

// Without wrapping, each row on screen is one line of the text, and long lines scroll sideways
// instead of looking like several lines.
QPlainTextEdit* makeMemo(QWidget* parent, const char* name) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

QLabel* makeInfo(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

// A caption at (row, 2 * column) and its control beside it.
void addField(QGridLayout* grid, int row, int column, const char* caption, QWidget* control) {
    // The caption's parent is the widget the grid is installed on; for a grid that has none yet
    // this is null, and the caption gets its parent when the grid is added to a page layout.
    auto* label = new QLabel(caption, grid->parentWidget());
    grid->addWidget(label, row, 2 * column);
    grid->addWidget(control, row, 2 * column + 1);
}

// Passing the parent installs the grid on it at once, so the parent must not have a layout yet,
// and addField can find the parent widget through the grid.
QGridLayout* compactGrid(QWidget* parent) {
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    return grid;
}

// Each page gets its vertical layout here; addButtons depends on that when it casts the page's
// layout to QVBoxLayout.
QVBoxLayout* pageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    return layout;
}

} // namespace

// The model receives the system's digit group separator as UTF-8 text, since QLocale may give a
// character outside ASCII, such as a no-break space.
TagEditorWindow::TagEditorWindow(QWidget* mainWindow, QWidget* parent)
    : ToolWindow("Tags Editor", QSize(437, 429), true, parent), mainWindow_(mainWindow),
      model_(QLocale::system().groupSeparator().toStdString()) {
    setObjectName("Form4");
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(2, 2, 2, 2);
    PageControl = new QTabWidget(body());
    PageControl->setObjectName("PageControl1");
    layout->addWidget(PageControl);
    // The builders fill the member pointers that clearAll and the fill functions use without a
    // null check, so all six must run before anything clears or fills.
    ID3V1Sheet = buildId3v1Page();
    ID3V2Sheet = buildId3v2Page();
    WMASheet = buildWmaPage();
    OGGVorbisSheet = buildOggPage();
    MusicSheet = buildMusicPage();
    WAVSheet = buildWavPage();
    // The order of the tabs has to match the numeric values of Page, because refresh() casts the
    // page to bring forward straight to a tab index.
    PageControl->addTab(ID3V1Sheet, "ID3TagV1");
    PageControl->addTab(ID3V2Sheet, "ID3TagV2");
    PageControl->addTab(WMASheet, "WMA File");
    PageControl->addTab(OGGVorbisSheet, "OGGVorbis");
    PageControl->addTab(MusicSheet, "Music File");
    PageControl->addTab(WAVSheet, "WAV Header");
    // The music and WAV pages only show; their Save and Remove never work.
    for (const PageButtons* b : {&musicButtons, &wavButtons}) {
        b->save->setEnabled(false);
        b->remove->setEnabled(false);
    }
    // Starts with every page blank; the first contents come from refresh() when the window is
    // shown.
    clearAll();
}

// Gives the model the engine as its source for module files. The reader is made from a reference
// to the engine, which is passed on here and not owned by the window.
void TagEditorWindow::setEngine(audio::Engine& engine) {
    model_.setModuleReader(engineModuleReader(engine));
}

// ---- building

TagEditorWindow::PageButtons
TagEditorWindow::addButtons(QWidget* page, const std::array<const char*, 5>& names, bool nextHint) {
    // The captions and the names argument run in parallel: index 0 is Previous, 1 Next, 2 Save, 3
    // Remove and 4 Close. The connections below and the returned record rely on the same
    // positions.
    static const char* const captions[5] = {"Previous", "Next", "Save", "Remove", "Close"};
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    QPushButton* buttons[5];
    for (int i = 0; i < 5; ++i) {
        buttons[i] = new QPushButton(captions[i], page);
        buttons[i]->setObjectName(names[std::size_t(i)]);
        buttons[i]->setFixedHeight(24);
        // With nextHint false, just the button at index 1 (Next) goes without a tooltip; the other
        // four keep theirs.
        if (i != 1 || nextHint) buttons[i]->setToolTip(captions[i]);
        row->addWidget(buttons[i]);
    }
    // The cast is unchecked, so the page must come from pageLayout. The row is appended to the
    // layout, which is why the builders call this after adding everything else.
    static_cast<QVBoxLayout*>(page->layout())->addLayout(row);
    // Previous, Next and Close act alike on every page and are connected here. Save and Remove
    // differ per page, so they are left to the builder that receives the record.
    connect(buttons[0], &QPushButton::clicked, this, &TagEditorWindow::PrevBtnClick);
    connect(buttons[1], &QPushButton::clicked, this, &TagEditorWindow::NextBtnClick);
    // Close hides the window directly, without passing through closeEvent; the result is the same.
    connect(buttons[4], &QPushButton::clicked, this, &QWidget::hide);
    return {buttons[0], buttons[1], buttons[2], buttons[3], buttons[4]};
}

QWidget* TagEditorWindow::buildId3v1Page() {
    // The page is created without a parent; addTab in the constructor hands it to the tab control,
    // which owns it from then on. The other builders do the same.
    auto* page = new QWidget;
    page->setObjectName("ID3V1Sheet");
    QVBoxLayout* layout = pageLayout(page);
    auto* box = new QGroupBox("ID3 tagV1", page);
    QGridLayout* grid = compactGrid(box);
    TagExists = makeEdit(box, "TagExists", true);
    TagVersion = makeEdit(box, "TagVersion");
    // A disabled edit takes no focus or typing, yet setText from fillId3v1 still works.
    TagVersion->setEnabled(false);
    Title = makeEdit(box, "Title");
    TrackNr = makeEdit(box, "TrackNr");
    Artist = makeEdit(box, "Artist");
    Album = makeEdit(box, "Album");
    Year = makeEdit(box, "Year");
    GenreComboBox = new QComboBox(box);
    GenreComboBox->setObjectName("GenreComboBox");
    // As free text is not accepted, the current index tells the genre completely, and SaveTagClick
    // passes that index instead of a text.
    GenreComboBox->setEditable(false);
    // Every genre is one line of the same font: the list need not measure
    // its 149 rows one by one, which it would do again at every re-skin.
    if (auto* rows = qobject_cast<QListView*>(GenreComboBox->view()))
        rows->setUniformItemSizes(true);
    // The blank first item stands for no genre and shifts the rest by one: the name at position 0
    // of GenreNames is item 1, position 17 is item 18. clearId3v1 selects item 0.
    GenreComboBox->addItem(QString());
    // A string_view need not end in a zero character, so the length is passed along with the data.
    for (const std::string_view name : GenreNames)
        GenreComboBox->addItem(QString::fromUtf8(name.data(), qsizetype(name.size())));
    Comments = makeEdit(box, "Comments");
    addField(grid, 0, 0, "Tags exists:", TagExists);
    addField(grid, 0, 1, "Version:", TagVersion);
    addField(grid, 1, 0, "Title:", Title);
    addField(grid, 1, 1, "Track Nbr:", TrackNr);
    addField(grid, 2, 0, "Artist:", Artist);
    addField(grid, 3, 0, "Album:", Album);
    addField(grid, 3, 1, "Year:", Year);
    addField(grid, 4, 0, "Genre:", GenreComboBox);
    addField(grid, 5, 0, "Comments:", Comments);
    // The long texts take the whole width.
    for (QWidget* wide : {static_cast<QWidget*>(Artist), static_cast<QWidget*>(GenreComboBox),
                          static_cast<QWidget*>(Comments)}) {
        // Despite its name, this is the index of the item within the layout, not a grid row;
        // getItemPosition turns it into the row r.
        const int row = grid->indexOf(wide);
        int r, c, rs, cs;
        grid->getItemPosition(row, &r, &c, &rs, &cs);
        // Adding a widget that the layout already holds moves it. It now spans columns 1 to 3,
        // which works because these rows have no second field: Artist stays in row 2 and covers
        // the places a right-hand caption and control would take.
        grid->addWidget(wide, r, 1, 1, 3);
    }
    // Controls sit in columns 1 and 3, captions in 0 and 2. Spare width is thus shared 3 to 1
    // between the left and right controls, and the captions keep their natural width.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 1);
    layout->addWidget(box);
    // The stretch takes up spare height, so the box stays at the top and the button row at the
    // bottom.
    layout->addStretch();
    id3v1Buttons = addButtons(page, {"PrevBtn", "NextBtn", "SaveTag", "RemoveTag", "CloseBut"});
    connect(id3v1Buttons.save, &QPushButton::clicked, this, &TagEditorWindow::SaveTagClick);
    connect(id3v1Buttons.remove, &QPushButton::clicked, this, &TagEditorWindow::RemoveTagClick);
    return page;
}

QWidget* TagEditorWindow::buildId3v2Page() {
    auto* page = new QWidget;
    page->setObjectName("ID3V2Sheet");
    QVBoxLayout* layout = pageLayout(page);
    auto* box = new QGroupBox("ID3 tagV2", page);
    QGridLayout* grid = compactGrid(box);
    TagExists2 = makeEdit(box, "TagExists2", true);
    Size2 = makeEdit(box, "Size2", true);
    TagVersion2 = makeEdit(box, "TagVersion2", true);
    Title2 = makeEdit(box, "Title2");
    Artist2 = makeEdit(box, "Artist2");
    Album2 = makeEdit(box, "Album2");
    TrackNr2 = makeEdit(box, "TrackNr2");
    Year2 = makeEdit(box, "Year2");
    Genre2 = makeEdit(box, "Genre2");
    // The limit applies to setText too, not just to typing: of a 300-character genre from the
    // file, the edit shows the first 250, and saving sends those 250.
    Genre2->setMaxLength(250);
    Comments2 = makeEdit(box, "Comments2");
    Copyright2 = makeEdit(box, "Copyright2");
    Encoder2 = makeEdit(box, "Encoder2");
    Composer2 = makeEdit(box, "Composer2");
    Language2 = makeEdit(box, "Language2");
    OrigArtist2 = makeEdit(box, "OrigArtist2");
    Link2 = makeEdit(box, "Link2");
    addField(grid, 0, 0, "Tag Exists:", TagExists2);
    addField(grid, 0, 1, "Size:", Size2);
    addField(grid, 1, 0, "Version", TagVersion2);
    addField(grid, 1, 1, "Track Nbr.", TrackNr2);
    addField(grid, 2, 0, "Title", Title2);
    addField(grid, 2, 1, "Year", Year2);
    addField(grid, 3, 0, "Artist", Artist2);
    addField(grid, 3, 1, "Genre", Genre2);
    addField(grid, 4, 0, "Album", Album2);
    addField(grid, 4, 1, "Language", Language2);
    addField(grid, 5, 0, "Composer", Composer2);
    addField(grid, 5, 1, "Encoder", Encoder2);
    addField(grid, 6, 0, "Original Artist", OrigArtist2);
    addField(grid, 6, 1, "Copyright", Copyright2);
    addField(grid, 7, 0, "Comments", Comments2);
    addField(grid, 8, 0, "Link", Link2);
    // Comments2 and Link2 are alone in rows 7 and 8, so they can spread over the right-hand
    // columns. A field added beside one of them would be covered.
    for (QWidget* wide : {static_cast<QWidget*>(Comments2), static_cast<QWidget*>(Link2)}) {
        int r, c, rs, cs;
        grid->getItemPosition(grid->indexOf(wide), &r, &c, &rs, &cs);
        grid->addWidget(wide, r, 1, 1, 3);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(box);
    layout->addStretch();
    // The last argument leaves the Next button of this page without a tooltip.
    id3v2Buttons =
        addButtons(page, {"PrevBtn2", "NextBtn2", "SaveTag2", "RemoveTag2", "CloseBut2"}, false);
    connect(id3v2Buttons.save, &QPushButton::clicked, this, &TagEditorWindow::SaveTag2Click);
    connect(id3v2Buttons.remove, &QPushButton::clicked, this, &TagEditorWindow::RemoveTag2Click);
    return page;
}

// Stream facts go into labels on the left, the short texts into edits beside them, and the two
// long texts into memos below.
QWidget* TagEditorWindow::buildWmaPage() {
    auto* page = new QWidget;
    page->setObjectName("WMASheet");
    QVBoxLayout* layout = pageLayout(page);
    auto* top = new QHBoxLayout;
    auto* info = new QGroupBox(" WMA info ", page);
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(6, 4, 6, 4);
    infoLayout->setSpacing(6);
    lbSizeWMA = makeInfo(info, "lbSizeWMA");
    lbLengthWMA = makeInfo(info, "lbLengthWMA");
    lbBitrateWMA = makeInfo(info, "lbBitrateWMA");
    lbSamplingrateWMA = makeInfo(info, "lbSamplingrateWMA");
    lbChannelsWMA = makeInfo(info, "lbChannelsWMA");
    lbVBRWMA = makeInfo(info, "lbVBRWMA");
    lbVersionWMA = makeInfo(info, "lbVersionWMA");
    for (QLabel* l : {lbSizeWMA, lbLengthWMA, lbBitrateWMA, lbSamplingrateWMA, lbChannelsWMA,
                      lbVBRWMA, lbVersionWMA})
        infoLayout->addWidget(l);
    infoLayout->addStretch();
    // With a fixed width, labels of different lengths do not shift the edits beside them from one
    // file to the next.
    info->setFixedWidth(170);
    top->addWidget(info);

    auto* fields = new QWidget(page);
    QGridLayout* grid = compactGrid(fields);
    // This grid sits in a plain widget without a frame, so the margins compactGrid sets for group
    // boxes are taken back.
    grid->setContentsMargins(0, 0, 0, 0);
    ArtistWMA = makeEdit(fields, "ArtistWMA");
    TitleWMA = makeEdit(fields, "TitleWMA");
    AlbumWMA = makeEdit(fields, "AlbumWMA");
    GenreWMA = makeEdit(fields, "GenreWMA");
    YearWMA = makeEdit(fields, "YearWMA");
    TrackWMA = makeEdit(fields, "TrackWMA");
    EncoderWMA = makeEdit(fields, "EncoderWMA");
    ComposerWMA = makeEdit(fields, "ComposerWMA");
    CopyrightWMA = makeEdit(fields, "CopyrightWMA");
    UrlWMA = makeEdit(fields, "UrlWMA");
    // The row number comes from the position in this table, so reordering or inserting an entry
    // moves the fields without further changes.
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Artist:", ArtistWMA},   {"Title:", TitleWMA},       {"Album:", AlbumWMA},
        {"Genre:", GenreWMA},     {"Year:", YearWMA},         {"Track:", TrackWMA},
        {"Encoder:", EncoderWMA}, {"Composer:", ComposerWMA}, {"Copyright:", CopyrightWMA},
        {"Url:", UrlWMA}};
    int r = 0;
    for (const auto& [caption, edit] : rows)
        addField(grid, r++, 0, caption, edit);
    // The stretch factor gives the edits all the width that the 170 pixels of the info box leave.
    top->addWidget(fields, 1);
    layout->addLayout(top);

    auto* memos = new QGridLayout;
    memos->setVerticalSpacing(1);
    CommentsWMA = makeMemo(page, "CommentsWMA");
    LyricsWMA = makeMemo(page, "LyricsWMA");
    memos->addWidget(new QLabel("Comments:", page), 0, 0);
    memos->addWidget(new QLabel("Lyrics:", page), 0, 1);
    memos->addWidget(CommentsWMA, 1, 0);
    memos->addWidget(LyricsWMA, 1, 1);
    // Here the memos take the spare height, in place of the empty stretch other pages put above
    // their buttons.
    layout->addLayout(memos, 1);

    // The WMA texts are navy, 12 pixels.
    QFont font = ui::interfaceFont();
    font.setPixelSize(12);
    // The element type is spelled out because the list mixes QLineEdit and QPlainTextEdit
    // pointers, from which the compiler could not deduce a common type.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ArtistWMA, TitleWMA, AlbumWMA, GenreWMA, YearWMA, TrackWMA, EncoderWMA, ComposerWMA,
             CopyrightWMA, UrlWMA, CommentsWMA, LyricsWMA}) {
        w->setFont(font);
        // palette() gives a palette to change and set back; altering it alone would not affect the
        // widget. Setting the colour without a group covers the active, inactive and disabled
        // states alike.
        QPalette palette = w->palette();
        palette.setColor(QPalette::Text, QColor(0, 0, 128));
        w->setPalette(palette);
    }
    wmaButtons =
        addButtons(page, {"PrevBtnWMA", "NextBtnWMA", "SaveTagWMA", "RemoveTagWMA", "CloseWMA"});
    connect(wmaButtons.save, &QPushButton::clicked, this, &TagEditorWindow::SaveTagWMAClick);
    connect(wmaButtons.remove, &QPushButton::clicked, this, &TagEditorWindow::RemoveTagWMAClick);
    return page;
}

QWidget* TagEditorWindow::buildOggPage() {
    auto* page = new QWidget;
    page->setObjectName("OGGVorbisSheet");
    QVBoxLayout* layout = pageLayout(page);
    auto* tags = new QGroupBox("OGG Tags ", page);
    QGridLayout* grid = compactGrid(tags);
    TitleOgg = makeEdit(tags, "TitleOgg");
    ArtistOgg = makeEdit(tags, "ArtistOgg");
    AlbumOgg = makeEdit(tags, "AlbumOgg");
    TrackNoOgg = makeEdit(tags, "TrackNoOgg");
    DateOgg = makeEdit(tags, "DateOgg");
    GenreOgg = makeEdit(tags, "GenreOgg");
    CommentOgg = makeMemo(tags, "CommentOgg");
    // The fixed height keeps the memo to a few lines; longer comments scroll, and the stream info
    // below stays in place.
    CommentOgg->setFixedHeight(48);
    addField(grid, 0, 0, "Title", TitleOgg);
    addField(grid, 0, 1, "Track", TrackNoOgg);
    addField(grid, 1, 0, "Artist", ArtistOgg);
    addField(grid, 1, 1, "Year", DateOgg);
    addField(grid, 2, 0, "Album", AlbumOgg);
    addField(grid, 2, 1, "Genre", GenreOgg);
    grid->addWidget(new QLabel("Comment", tags), 3, 0, Qt::AlignTop);
    // The memo spans columns 1 to 3, next to a caption aligned to the top so that it stands level
    // with the first line.
    grid->addWidget(CommentOgg, 3, 1, 1, 3);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    layout->addWidget(tags);

    auto* info = new QGroupBox(" File / Stream info ", page);
    QGridLayout* infoGrid = compactGrid(info);
    lbLengthOGG = makeInfo(info, "lbLengthOGG");
    lbAverageBitrateOGG = makeInfo(info, "lbAverageBitrateOGG");
    lbFileSizeOGG = makeInfo(info, "lbFileSizeOGG");
    lbNominalBitrateOGG = makeInfo(info, "lbNominalBitrateOGG");
    lbChannelsOGG = makeInfo(info, "lbChannelsOGG");
    lbSamplingRateOGG = makeInfo(info, "lbSamplingRateOGG");
    lbSerialNoOGG = makeInfo(info, "lbSerialNoOGG");
    lbVersionOGG = makeInfo(info, "lbVersionOGG");
    lbVendor1OGG = makeInfo(info, "lbVendor1OGG");
    lbVendor2OGG = makeInfo(info, "lbVendor2OGG");
    // The left column takes rows 0 to 5. The right one is placed by hand: serial number and
    // version in rows 0 and 1, then the vendor caption in row 2 with its two text lines in rows 3
    // and 4.
    int row = 0;
    for (QLabel* l : {lbLengthOGG, lbAverageBitrateOGG, lbFileSizeOGG, lbNominalBitrateOGG,
                      lbChannelsOGG, lbSamplingRateOGG})
        infoGrid->addWidget(l, row++, 0);
    infoGrid->addWidget(lbSerialNoOGG, 0, 1);
    infoGrid->addWidget(lbVersionOGG, 1, 1);
    infoGrid->addWidget(new QLabel("Vendor:", info), 2, 1);
    infoGrid->addWidget(lbVendor1OGG, 3, 1);
    infoGrid->addWidget(lbVendor2OGG, 4, 1);
    infoGrid->setColumnStretch(0, 1);
    infoGrid->setColumnStretch(1, 1);
    layout->addWidget(info);
    layout->addStretch();
    oggButtons =
        addButtons(page, {"PrevBtnOGG", "NextBtnOGG", "SaveTagOGG", "RemoveTagOGG", "CloseButOGG"});
    connect(oggButtons.save, &QPushButton::clicked, this, &TagEditorWindow::SaveTagOGGClick);
    connect(oggButtons.remove, &QPushButton::clicked, this, &TagEditorWindow::RemoveTagOGGClick);
    return page;
}

// Shows module texts in read-only edits and lists. Save and Remove exist to keep the button row
// uniform and get no slot here.
QWidget* TagEditorWindow::buildMusicPage() {
    auto* page = new QWidget;
    page->setObjectName("MusicSheet");
    QVBoxLayout* layout = pageLayout(page);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(3);
    MusicNameXM = makeEdit(page, "MusicNameXM", true);
    MusicMessageXM = makeEdit(page, "MusicMessageXM", true);
    addField(grid, 0, 0, "Name:", MusicNameXM);
    addField(grid, 1, 0, "Message:", MusicMessageXM);
    // The grid belonged to no widget while its fields were added, so its captions were created
    // without a parent. Adding it to the page layout makes them children of the page.
    layout->addLayout(grid);
    auto* lists = new QGridLayout;
    lists->setVerticalSpacing(1);
    SamplesXM = new QListWidget(page);
    SamplesXM->setObjectName("SamplesXM");
    InstrumentsXM = new QListWidget(page);
    InstrumentsXM->setObjectName("InstrumentsXM");
    lists->addWidget(new QLabel("Samples:", page), 0, 0);
    lists->addWidget(new QLabel("Instruments:", page), 0, 1);
    lists->addWidget(SamplesXM, 1, 0);
    lists->addWidget(InstrumentsXM, 1, 1);
    layout->addLayout(lists, 1);
    musicButtons =
        addButtons(page, {"PrevBtnXM", "NextBtnXM", "SaveBtnXM", "RemoveBtnXM", "Button3"});
    return page;
}

// All ten edits are read-only, since the page reports header facts; as on the music page, Save and
// Remove are not connected.
QWidget* TagEditorWindow::buildWavPage() {
    auto* page = new QWidget;
    page->setObjectName("WAVSheet");
    QVBoxLayout* layout = pageLayout(page);
    auto* box = new QGroupBox("WAV Header", page);
    QGridLayout* grid = compactGrid(box);
    grid->setVerticalSpacing(5);
    ValidHeaderWAV = makeEdit(box, "ValidHeaderWAV", true);
    FormatWAV = makeEdit(box, "FormatWAV", true);
    ChannelModeWAV = makeEdit(box, "ChannelModeWAV", true);
    SampleRateWAV = makeEdit(box, "SampleRateWAV", true);
    BytesPerSecondWAV = makeEdit(box, "BytesPerSecondWAV", true);
    BlockAlignWAV = makeEdit(box, "BlockAlignWAV", true);
    BitsPerSampleWAV = makeEdit(box, "BitsPerSampleWAV", true);
    HeaderSizeWAV = makeEdit(box, "HeaderSizeWAV", true);
    FileSizeWAV = makeEdit(box, "FileSizeWAV", true);
    DurationWAV = makeEdit(box, "DurationWAV", true);
    const std::pair<const char*, QLineEdit*> rows[] = {{"Valid header:", ValidHeaderWAV},
                                                       {"Format:", FormatWAV},
                                                       {"Channel mode:", ChannelModeWAV},
                                                       {"Sample rate:", SampleRateWAV},
                                                       {"Bytes / second:", BytesPerSecondWAV},
                                                       {"Block align:", BlockAlignWAV},
                                                       {"Bits / sample:", BitsPerSampleWAV},
                                                       {"Header size:", HeaderSizeWAV},
                                                       {"File size:", FileSizeWAV},
                                                       {"Duration:", DurationWAV}};
    int r = 0;
    // r counts up from 0, so the table order is the order from top to bottom.
    for (const auto& [caption, edit] : rows)
        addField(grid, r++, 0, caption, edit);
    layout->addWidget(box);
    layout->addStretch();
    wavButtons =
        addButtons(page, {"PrevBtnWav", "NextBtnWav", "SaveBtnWAV", "RemoveBtnWAV", "Button6"});
    return page;
}

// ---- clearing

void TagEditorWindow::clearId3v1() {
    for (QLineEdit* e : {TagExists, TagVersion, Title, TrackNr, Artist, Album, Year, Comments})
        e->clear();
    // Item 0 is the blank genre. An index of -1 would also look empty, but SaveTagClick would then
    // send -1 to the model.
    GenreComboBox->setCurrentIndex(0);
}

void TagEditorWindow::clearId3v2() {
    for (QLineEdit* e :
         {TagExists2, Size2, TagVersion2, Title2, Artist2, Album2, TrackNr2, Year2, Genre2,
          Comments2, Copyright2, Encoder2, Composer2, Language2, OrigArtist2, Link2})
        e->clear();
}

void TagEditorWindow::clearWma() {
    for (QLabel* l : {lbSizeWMA, lbLengthWMA, lbBitrateWMA, lbSamplingrateWMA, lbChannelsWMA,
                      lbVBRWMA, lbVersionWMA})
        l->clear();
    for (QLineEdit* e : {ArtistWMA, TitleWMA, AlbumWMA, GenreWMA, YearWMA, TrackWMA, EncoderWMA,
                         ComposerWMA, CopyrightWMA, UrlWMA})
        e->clear();
    CommentsWMA->clear();
    LyricsWMA->clear();
}

void TagEditorWindow::clearOgg() {
    for (QLineEdit* e : {TitleOgg, ArtistOgg, AlbumOgg, TrackNoOgg, DateOgg, GenreOgg})
        e->clear();
    CommentOgg->clear();
    for (QLabel* l :
         {lbLengthOGG, lbAverageBitrateOGG, lbFileSizeOGG, lbNominalBitrateOGG, lbChannelsOGG,
          lbSamplingRateOGG, lbSerialNoOGG, lbVersionOGG, lbVendor1OGG, lbVendor2OGG})
        l->clear();
}

// The two lists must be emptied before each fill, because fillMusic appends its items and would
// otherwise add them to those of the previous file.
void TagEditorWindow::clearMusic() {
    MusicNameXM->clear();
    MusicMessageXM->clear();
    SamplesXM->clear();
    InstrumentsXM->clear();
}

void TagEditorWindow::clearWav() {
    for (QLineEdit* e :
         {ValidHeaderWAV, FormatWAV, ChannelModeWAV, SampleRateWAV, BytesPerSecondWAV,
          BlockAlignWAV, BitsPerSampleWAV, HeaderSizeWAV, FileSizeWAV, DurationWAV})
        e->clear();
}

// Covers all six pages, so after refresh() a page that is not part of the plan holds nothing of
// the row shown before.
void TagEditorWindow::clearAll() {
    clearId3v1();
    clearId3v2();
    clearWma();
    clearOgg();
    clearMusic();
    clearWav();
}

// ---- filling

void TagEditorWindow::showMessages(const std::vector<Message>& messages) {
    // Shows one box per message in the order the model added them; an empty list shows none. Any
    // kind other than Error gets the information icon.
    for (const Message& m : messages)
        ui::showMessage(m.kind == Message::Error ? QMessageBox::Critical : QMessageBox::Information,
                        qs(m.text), this);
}

// The pattern of the fill functions: the model reads into a page record, the controls are cleared
// and set from it, and the collected messages come last, so that a message box appears over a
// finished page.
void TagEditorWindow::fillId3v1() {
    std::vector<Message> messages;
    const Id3v1Page p = model_.fillId3v1(messages);
    clearId3v1();
    TagExists->setText(qs(p.exists));
    TagVersion->setText(qs(p.version));
    Title->setText(qs(p.title));
    Artist->setText(qs(p.artist));
    Album->setText(qs(p.album));
    Year->setText(qs(p.year));
    Comments->setText(qs(p.comment));
    TrackNr->setText(qs(p.track));
    // genreItem is used directly as a combo box index, so it must already count the blank first
    // item.
    GenreComboBox->setCurrentIndex(p.genreItem);
    showMessages(messages);
}

void TagEditorWindow::fillId3v2() {
    std::vector<Message> messages;
    const Id3v2Page p = model_.fillId3v2(messages);
    clearId3v2();
    TagExists2->setText(qs(p.exists));
    Size2->setText(qs(p.size));
    TagVersion2->setText(qs(p.version));
    Title2->setText(qs(p.title));
    Artist2->setText(qs(p.artist));
    Album2->setText(qs(p.album));
    TrackNr2->setText(qs(p.track));
    Year2->setText(qs(p.year));
    Genre2->setText(qs(p.genre));
    Comments2->setText(qs(p.comment));
    Copyright2->setText(qs(p.copyright));
    Encoder2->setText(qs(p.encoder));
    Composer2->setText(qs(p.composer));
    Language2->setText(qs(p.language));
    OrigArtist2->setText(qs(p.origArtist));
    Link2->setText(qs(p.link));
    showMessages(messages);
}

void TagEditorWindow::fillWma() {
    std::vector<Message> messages;
    // The model puts out finished texts, sizes and rates included; nothing is formatted or
    // computed in the window.
    const WmaPage p = model_.fillWma(messages);
    clearWma();
    lbSizeWMA->setText(qs(p.size));
    lbLengthWMA->setText(qs(p.length));
    lbBitrateWMA->setText(qs(p.bitrate));
    lbSamplingrateWMA->setText(qs(p.samplingRate));
    lbChannelsWMA->setText(qs(p.channels));
    lbVBRWMA->setText(qs(p.vbr));
    lbVersionWMA->setText(qs(p.version));
    ArtistWMA->setText(qs(p.artist));
    TitleWMA->setText(qs(p.title));
    AlbumWMA->setText(qs(p.album));
    GenreWMA->setText(qs(p.genre));
    YearWMA->setText(qs(p.year));
    TrackWMA->setText(qs(p.track));
    EncoderWMA->setText(qs(p.encoder));
    ComposerWMA->setText(qs(p.composer));
    CopyrightWMA->setText(qs(p.copyright));
    UrlWMA->setText(qs(p.url));
    // setPlainText replaces the whole memo, takes the text literally and resets its undo history,
    // so undo cannot bring back the previous file's text.
    CommentsWMA->setPlainText(qs(p.comments));
    LyricsWMA->setPlainText(qs(p.lyrics));
    showMessages(messages);
}

void TagEditorWindow::fillOgg() {
    std::vector<Message> messages;
    const OggPage p = model_.fillOgg(messages);
    clearOgg();
    // The ten labels are for reading alone; the seven texts from TitleOgg on are what
    // SaveTagOGGClick sends back.
    lbLengthOGG->setText(qs(p.length));
    lbAverageBitrateOGG->setText(qs(p.averageBitrate));
    lbFileSizeOGG->setText(qs(p.fileSize));
    lbNominalBitrateOGG->setText(qs(p.nominalBitrate));
    lbChannelsOGG->setText(qs(p.channels));
    lbSamplingRateOGG->setText(qs(p.samplingRate));
    lbSerialNoOGG->setText(qs(p.serial));
    lbVersionOGG->setText(qs(p.version));
    lbVendor1OGG->setText(qs(p.vendor1));
    lbVendor2OGG->setText(qs(p.vendor2));
    TitleOgg->setText(qs(p.title));
    ArtistOgg->setText(qs(p.artist));
    AlbumOgg->setText(qs(p.album));
    TrackNoOgg->setText(qs(p.track));
    DateOgg->setText(qs(p.date));
    GenreOgg->setText(qs(p.genre));
    CommentOgg->setPlainText(qs(p.comment));
    showMessages(messages);
}

// Unlike the other fill functions, this one has no messages to show: the model's fillMusic takes
// no list for them.
void TagEditorWindow::fillMusic() {
    const MusicPage p = model_.fillMusic();
    clearMusic();
    MusicNameXM->setText(qs(p.name));
    MusicMessageXM->setText(qs(p.message));
    for (const std::string& item : p.instruments)
        InstrumentsXM->addItem(qs(item));
    for (const std::string& item : p.samples)
        SamplesXM->addItem(qs(item));
}

// Fills read-only edits, so unlike on the tag pages none of these texts is sent back to the model.
void TagEditorWindow::fillWav() {
    std::vector<Message> messages;
    const WavPage p = model_.fillWav(messages);
    clearWav();
    ValidHeaderWAV->setText(qs(p.validHeader));
    FormatWAV->setText(qs(p.format));
    ChannelModeWAV->setText(qs(p.channelMode));
    SampleRateWAV->setText(qs(p.sampleRate));
    BytesPerSecondWAV->setText(qs(p.bytesPerSecond));
    BlockAlignWAV->setText(qs(p.blockAlign));
    BitsPerSampleWAV->setText(qs(p.bitsPerSample));
    HeaderSizeWAV->setText(qs(p.headerSize));
    FileSizeWAV->setText(qs(p.fileSize));
    DurationWAV->setText(qs(p.duration));
    showMessages(messages);
}

// There is no default branch, so a new Page value needs its own case here, as well as a tab at the
// matching index; without the case its fill does nothing.
void TagEditorWindow::fillPage(Page page) {
    switch (page) {
    case Page::Id3v1:
        return fillId3v1();
    case Page::Id3v2:
        return fillId3v2();
    case Page::Wma:
        return fillWma();
    case Page::Ogg:
        return fillOgg();
    case Page::Music:
        return fillMusic();
    case Page::Wav:
        return fillWav();
    }
}

// Save and Remove of a page are switched together. The music and WAV pages are not in the table,
// so the disabled state from the constructor stays.
void TagEditorWindow::setEditButtons(const EditButtons& buttons) {
    const std::pair<const PageButtons*, bool> pages[] = {{&id3v1Buttons, buttons.id3v1},
                                                         {&id3v2Buttons, buttons.id3v2},
                                                         {&wmaButtons, buttons.wma},
                                                         {&oggButtons, buttons.ogg}};
    for (const auto& [page, enabled] : pages) {
        page->save->setEnabled(enabled);
        page->remove->setEnabled(enabled);
    }
}

void TagEditorWindow::refresh() {
    // Both stay empty without a playlist, and the model is still asked for a plan. The texts are
    // copied into strings of their own, so they do not depend on the playlist while the pages are
    // filled.
    std::string path, ext;
    if (playlist_) {
        const int row = playlist_->itemIndex();
        path = std::string(playlist_->rowText(row));
        ext = std::string(playlist_->GetEntryExt(row));
    }
    // This comes before the fills because it tells the model which file they are about. The plan
    // says which pages to fill, which tab to bring forward and which buttons to enable.
    const RefreshPlan plan = model_.refresh(path, ext);
    clearAll();
    // Pages are filled in the order of the plan, and each fill shows its own messages before the
    // next one starts.
    for (const Page page : plan.fills)
        fillPage(page);
    // A plan without a front page leaves the user on the current tab. For the OGGVorbis tab to
    // open, the page value has to be 3, its index in the constructor.
    if (plan.front) PageControl->setCurrentIndex(int(*plan.front));
    setEditButtons(plan.buttons);
}

void TagEditorWindow::toggle() {
    if (isVisible()) {
        hide();
        return;
    }
    // Opens with a selected row only; index 0 is the first row and counts, a negative index means
    // none. Showing leads to showEvent, which fills the pages, so no refresh is needed here.
    if (playlist_ && playlist_->itemIndex() >= 0) show();
}

void TagEditorWindow::showEvent(QShowEvent* event) {
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Skipping them keeps the window where the user put it and leaves unsaved edits
    // alone.
    if (!event->spontaneous()) {
        if (mainWindow_) {
            const QRect m = mainWindow_->frameGeometry();
            // Puts the two centres together in whole pixels: with the main window at x 100 and 500
            // wide, and this one 437 wide, x becomes 100 + 250 - 218 = 132.
            move(m.x() + m.width() / 2 - width() / 2, m.y() + m.height() / 2 - height() / 2);
        }
        // Reads the file anew at each opening, before the base class handles the event, so the
        // window does not come up with the texts of an earlier row.
        refresh();
    }
    ToolWindow::showEvent(event);
}

// Ignoring the event keeps Qt from completing the close, so the window and its controls live on
// for the next toggle. Edits left in them are replaced when showEvent refreshes.
void TagEditorWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides the window; nothing is saved.
    event->ignore();
    hide();
}

// ---- buttons

void TagEditorWindow::PrevBtnClick() {
    if (!playlist_) return;
    const int row = stepFocus(playlist_->itemIndex(), playlist_->count(), -1);
    if (row < 0) return;
    playlist_->setItemIndex(row);
    refresh();
}

// Mirrors PrevBtnClick with a step of +1, so the playlist selection itself moves along with the
// editor.
void TagEditorWindow::NextBtnClick() {
    if (!playlist_) return;
    const int row = stepFocus(playlist_->itemIndex(), playlist_->count(), +1);
    if (row < 0) return;
    playlist_->setItemIndex(row);
    refresh();
}

void TagEditorWindow::SaveTagClick() {
    // The record is filled by position: title, artist, album, year, comment, track, then the combo
    // index. The first six are all strings, so swapping two would still compile and write them to
    // the wrong fields.
    const EditResult result =
        model_.saveId3v1({utf8(Title), utf8(Artist), utf8(Album), utf8(Year), utf8(Comments),
                          utf8(TrackNr), GenreComboBox->currentIndex()});
    showMessages(result.messages);
    // When the model asks for it, the page is read again after the messages, so it shows what the
    // file holds rather than what was typed.
    if (result.refill) fillId3v1();
}

void TagEditorWindow::SaveTag2Click() {
    // Fields are set by name, which keeps thirteen strings from being mixed up. The existence,
    // size and version edits are not part of the record.
    Id3v2Edit edit;
    edit.title = utf8(Title2);
    edit.artist = utf8(Artist2);
    edit.album = utf8(Album2);
    edit.track = utf8(TrackNr2);
    edit.year = utf8(Year2);
    edit.genre = utf8(Genre2);
    edit.comment = utf8(Comments2);
    edit.copyright = utf8(Copyright2);
    edit.encoder = utf8(Encoder2);
    edit.composer = utf8(Composer2);
    edit.language = utf8(Language2);
    edit.origArtist = utf8(OrigArtist2);
    edit.link = utf8(Link2);
    const EditResult result = model_.saveId3v2(edit);
    showMessages(result.messages);
    if (result.refill) fillId3v2();
}

void TagEditorWindow::SaveTagOGGClick() {
    // Filled by position again, and in a different order from saveId3v1: here the track comes
    // fourth, before date and genre, and the comment is last.
    const EditResult result =
        model_.saveOgg({utf8(TitleOgg), utf8(ArtistOgg), utf8(AlbumOgg), utf8(TrackNoOgg),
                        utf8(DateOgg), utf8(GenreOgg), utf8(CommentOgg)});
    showMessages(result.messages);
}

void TagEditorWindow::SaveTagWMAClick() {
    WmaEdit edit;
    edit.artist = utf8(ArtistWMA);
    edit.title = utf8(TitleWMA);
    edit.album = utf8(AlbumWMA);
    edit.genre = utf8(GenreWMA);
    edit.year = utf8(YearWMA);
    edit.track = utf8(TrackWMA);
    edit.encoder = utf8(EncoderWMA);
    edit.composer = utf8(ComposerWMA);
    edit.copyright = utf8(CopyrightWMA);
    edit.url = utf8(UrlWMA);
    edit.comments = utf8(CommentsWMA);
    edit.lyrics = utf8(LyricsWMA);
    // The temporary result lives until the whole statement ends, so its message list remains valid
    // while the boxes are shown.
    showMessages(model_.saveWma(edit).messages);
}

void TagEditorWindow::RemoveTagClick() {
    const EditResult result = model_.removeId3v1();
    // The page is emptied once the model reports the removal as written; otherwise the texts stay
    // for the user. This happens before the messages, so the box already stands over the new
    // state.
    if (result.written) {
        clearId3v1();
        TagExists->setText("No");
    }
    showMessages(result.messages);
    // A refill replaces the "No" set above with what the model reads from the file.
    if (result.refill) fillId3v1();
}

void TagEditorWindow::RemoveTag2Click() {
    const EditResult result = model_.removeId3v2();
    // Same order as in RemoveTagClick: empty the page, mark the tag as absent, show the messages,
    // then read again if asked.
    if (result.written) {
        clearId3v2();
        TagExists2->setText("No");
    }
    showMessages(result.messages);
    if (result.refill) fillId3v2();
}

void TagEditorWindow::RemoveTagOGGClick() {
    const EditResult result = model_.removeOgg();
    // This clears the stream info labels along with the tags, and they stay blank unless the model
    // also asks for a refill.
    if (result.written) clearOgg();
    showMessages(result.messages);
    if (result.refill) fillOgg();
}

void TagEditorWindow::RemoveTagWMAClick() {
    const EditResult result = model_.removeWma();
    // Both steps hang on refill. The early clear matters while the messages are up, since fillWma
    // clears the page again before setting it; without refill the texts stay untouched.
    if (result.refill) clearWma();
    showMessages(result.messages);
    if (result.refill) fillWma();
}
