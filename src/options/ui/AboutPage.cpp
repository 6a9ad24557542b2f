/*
 * Shows a fixed help text above a strip of bars that follows the playing sound. While the page is
 * shown, a timer calls frame, which reads the spectrum into fft_ and hands it to the box; the box
 * draws the bars into picture_ and asks for a repaint, and paintEvent later copies that picture to
 * the screen. Timer ticks and painting both run on the GUI thread, so picture_ needs no lock. The
 * player belongs to someone else and must outlive the ticking timer.
 */
#include "options/ui/AboutPage.h"

#include "player/Player.h"

#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velmora::options {

// A raw string, so line breaks appear as typed; each paragraph is one long line that the text box
// wraps. The key lists are plain text and not built from the real key bindings, so a changed key
// has to be changed here too.
const char* const AboutPage::kText = R"(Velmora - a music player for the Linux desktop

Velmora plays your music files, internet radio and audio CDs from one small window, with a playlist, a ten-band equalizer and visuals beside it. Everything it keeps (settings, playlist, presets) lies in plain files in its own folder, or in ~/.config/velmora when that folder cannot be written.

Features
- Playlist with its own playlist files and PLS and M3U lists; random, reversed and repeated play; a fade-out at the end of each track; shuffling; search
- Artist and title from the tags, or worked out from the file name
- Ten-band equalizer with gain, reverb and automatic gain, and named presets
- Tempo, pitch and sample rate of the playing track
- Built-in spectrum, oscilloscope and circle scope, and visualisation plug-ins
- LADSPA effect plug-ins on everything that plays
- Recording from the sound card's inputs
- A converter from any playable file to WAV, MP3 or Ogg Vorbis
- A tag editor for ID3v1, ID3v2, Ogg Vorbis comments and WMA attributes
- Internet radio, skins and colours, file associations and global hot keys

Formats
MP3, MP2, MP1, Ogg Vorbis, WAV, AIFF, AU, FLAC, WMA, WavPack, Speex, Monkey's Audio, Musepack, AAC, ALAC, AC3, TTA; tracker modules (MOD, S3M, XM, IT, MTM, UMX and more); MIDI through SoundFonts; audio CDs; network streams over HTTP and HTTPS. What none of these opens is handed to the system's media framework.

Requirements
A Linux desktop with X11 (or Wayland where the toolkit allows), Qt 6, a sound server or ALSA. For MIDI a SoundFont: the "*.sf2" files in the Plugins folder, or one installed by the system (such as timgm6mb-soundfont). For MP3 and Ogg output of the converter, lame and oggenc.

Hot keys (they work from any program)
Ctrl+Alt+A  previous track
Ctrl+Alt+S  play
Ctrl+Alt+D  pause or resume
Ctrl+Alt+F  stop
Ctrl+Alt+G  next track
Ctrl+Alt+N  open or close the CD tray
Ctrl+Alt+R  start or stop recording
Ctrl+Alt+Y  volume up
Ctrl+Alt+H  volume down
Ctrl+Alt+P  show or hide the playlist
Ctrl+Alt+E  show or hide the equalizer
Ctrl+Alt+T  tag editor for the selected entry
Ctrl+Alt+Z  show or hide the search box
Ctrl+Alt+O  show or hide the options
Ctrl+Alt+I  show or hide the visualisation window
Ctrl+Alt+M  screen magnifier

Keys in the main window
Space  play or pause
Z X C V B  previous, play, pause, stop, next
Left, Right  back or forward 5 seconds
Up, Down  volume up or down 5
Ctrl+O  add files
Ctrl+Q  close the player
A right-click on the main window opens a menu of the same commands and the windows.

Search engine
Open the search box from the playlist's "Opts" menu or with Ctrl+Alt+Z. The first letter of what you type says where to look, the rest is the text to find, in any case:
  a  in the artist (aqueen finds rows whose artist contains "queen")
  t  in the title (tlove finds titles with "love")
  n  in the file's name and folders (nmp3 finds every path with "mp3")
Each change of the text selects the first row that matches, from the top, and scrolls it into view; Down and Up find the next or the previous match from the focused row. Rows found stay selected, so several searches add up. Artist and title are known only for rows that have been shown once; a name search finds every row.
)";

AboutBarsBox::AboutBarsBox(QWidget* parent)
    : QWidget(parent), bars_(kSize.width(), kSize.height()),
      picture_(kSize.width(), kSize.height()) {
    setObjectName("PaintBox1");
    setFixedHeight(kSize.height());
    setMinimumWidth(0);
    // Tells Qt not to clear the background first, which obliges paintEvent to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Draws once with an empty spectrum, so a picture exists before the first timer tick.
    bars_.Draw(picture_, {}, 2, 0);
}

void AboutBarsBox::drawFrame(std::span<const float> fft) {
    // The picture is changed at once but update only schedules the painting, so picture_ has to
    // hold the frame until paintEvent runs.
    bars_.Draw(picture_, fft, 2, 0);
    update();
}

void AboutBarsBox::paintEvent(QPaintEvent*) {
    // The QImage wraps the memory of picture_ without copying it, so it must not be kept beyond
    // this call. The row length is passed explicitly, so rows need not be packed to exactly the
    // width.
    const QImage image(reinterpret_cast<const uchar*>(picture_.data()), picture_.width(),
                       picture_.height(), int(picture_.bytesPerLine()), QImage::Format_RGB32);
    QPainter painter(this);
    // The picture has a fixed width and is not stretched: in a widget 400 pixels wide the 58
    // columns to its right would stay unpainted without this fill.
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, image);
}

AboutPage::AboutPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabAbout", parent), player_(context.player), memo_(new QPlainTextEdit(this)),
      box_(new AboutBarsBox(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    memo_->setPlainText(kText);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Stretch 1 gives the text all spare height, while the box below keeps its fixed one.
    layout->addWidget(memo_, 1);
    layout->addWidget(box_);
    timer_.setInterval(kFrameMs);
    // Qt's default coarse timer may be off by about 5 percent, or 3 ms of the 60, which the
    // precise type avoids. The timer is not started here but in pageShown.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &AboutPage::frame);
}

// The bars run only while the tab can be seen: a hidden page reads no
// spectrum and wakes nobody.
void AboutPage::pageShown() {
    // Starting a running QTimer restarts it, so a repeated call does not double the ticks.
    timer_.start();
}

void AboutPage::pageHidden() {
    timer_.stop();
}

void AboutPage::frame() {
    // Cleared on each tick, so without a player or a channel the box gets 512 zeros and not the
    // last spectrum again.
    fft_.fill(0.0f);
    // The request type and the size of fft_ belong together: a 1024-point transform yields 512
    // magnitudes here, and a larger one would need a larger array.
    if (player_ && player_->channel() != 0)
        player_->engine().channelGetData(player_->channel(), fft_.data(),
                                         audio::DataRequest::Fft1024);
    box_->drawFrame(fft_);
}

} // namespace velmora::options
