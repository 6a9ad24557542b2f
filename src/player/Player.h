#pragma once
// The player: what plays now and what plays next. It owns the playing channel
// (or the system media framework's player for files no decoder opens), opens
// playlist rows through the decoder chain and the tempo stream, keeps the
// sound settings and applies them to every new channel, runs the transport
// and the end-of-track tick with its fade, repeat and play order.
//
// Every caller drives the same player: the main window's buttons, the
// playlist window (a double-click plays a row through playRow), and later the
// hot keys and the desktop's media controls. Windows read its state and
// listen to its signals; the player never reaches into a window.
//
// Threads: the UI thread only. Signals are emitted synchronously on it.

#include "audio/Engine.h"
#include "audio/ladspa/LadspaHost.h"
#include "audio/lastresort/LastResortPlayer.h"
#include "player/TransportLogic.h"
#include "playlist/PlayOrder.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace velmora::playlist {
class Playlist;
}

namespace velmora::player {

enum class PlayState { Stopped, Playing, Paused };

// What the main window shows of the playing channel.
struct ChannelFacts {
    bool fallback = false;       // plays through the media framework: no facts below
    int channels = 0;            // 1 or 2
    float nativeRate = 0;        // the source's own sample rate in Hz
    bool floatData = false;      // sample data is read as floats
    SampleRateRange rateRange{}; // the sample-rate control's range for it
};

// Why a row did not play.
enum class PlayProblem {
    NoOutput,        // no sound output could be started
    TooManyChannels, // the source has more than two channels
};

// How rows are opened (the options window's playback settings).
struct OpenSettings {
    audio::ChannelFlags sampleFlags{}; // none or the float-samples flag
    audio::ChannelFlags moduleFlags{}; // surround | module playback mode | ramping
    std::uint32_t outputFreq = 44100;
};

class Player : public QObject {
    Q_OBJECT
public:
    // The end-of-track tick's period near the end of a file (within its
    // fade-out plus kFarFromEndMs), and far from it, where a tick only finds
    // that nothing is to be done: a sparser tick wakes the program less.
    static constexpr int kEndOfTrackTickMs = 150;
    static constexpr int kFarFromEndTickMs = 500;
    static constexpr long long kFarFromEndMs = 3000;
    // Decoder flags of the WMA step: decode, float samples, and the
    // stream-specific bits that decoder understands.
    static constexpr audio::ChannelFlags kWmaOpenFlags = audio::ChannelFlags(0x214101u);

    // fallbackSink: the media framework's audio sink (a GStreamer description).
    Player(audio::Engine& engine, std::string fallbackSink, QObject* parent = nullptr);
    ~Player() override;

    // The list whose rows play (not owned; it outlives the player's use of
    // it). Without one, nothing plays.
    void setPlaylist(playlist::Playlist* list) { list_ = list; }
    playlist::Playlist* playlist() { return list_; }
    // Without a sound output every request to play is refused (NoOutput).
    void setOutputMissing(bool missing) { outputMissing_ = missing; }

    // ---- transport
    // Plays the row at index, which becomes the current song: the one way any
    // caller starts an entry. A row out of range or an empty row does nothing.
    void playRow(int index);
    // Plays a network stream opened elsewhere (the radio tab's worker): it
    // replaces what plays, gets the sound settings and is owned (freed) by the
    // player from now on. A decoding stream is played through a tempo stream
    // over it, as rows are, and channel() is then that tempo stream.
    // itemStarted reports row -1: it is no playlist row.
    void playStream(std::uint32_t stream);
    // Resumes a paused item; otherwise the focused row becomes the current
    // song and plays.
    void play();
    void pauseResume();
    void stop();
    void next();
    void previous();
    bool repeat() const { return repeat_; }
    void setRepeat(bool on) { repeat_ = on; }
    // Opens drive 0's tray, or closes it when open; a CD track playing stops first.
    void toggleCdTray();
    // Seeks to a position of the progress scale (bytes of the channel, or
    // seconds of the fallback player).
    void seekTo(int barPosition);

    // ---- sound settings (kept, and applied to each new channel)
    void setVolume(int percent); // 0 .. 100, the output's master volume
    int volume() const { return volume_; }
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    void setBalance(int percent); // -100 .. 100
    void setTempo(int percent);
    void setPitch(int semitones);
    void setSampleRate(int hz); // the tempo stream's rate, 0 leaves it
    void setOpenSettings(const OpenSettings& settings) { open_ = settings; }
    const OpenSettings& openSettings() const { return open_; }
    // The DSP plug-in (a started plug-in of dspHost(), 0 for none): moved
    // onto the playing channel at once, its old entry removed first, and
    // attached to every new channel (never to the media framework's player).
    audio::ladspa::Host& dspHost() { return dspHost_; }
    void setDspPlugin(std::uint32_t plugin);
    std::uint32_t dspPlugin() const { return dspPlugin_; }
    std::uint32_t dspEntry() const { return dspEntry_; } // its entry on channel(), 0 for none
    // The playlist's order switches, read at every end of a track.
    void setOrder(bool randomPlay, bool reversedPlay);
    bool randomPlay() const { return randomPlay_; }
    bool reversedPlay() const { return reversedPlay_; }

    // ---- what plays
    PlayState state();
    bool paused();
    bool hasItem() const { return channel_ != 0 || fallback_; }
    bool usingFallback() const { return fallback_; }
    std::uint32_t channel() const { return channel_; }
    const ChannelFacts& facts() const { return facts_; }
    double positionSeconds();
    double totalSeconds();
    long long positionMs();
    long long lengthMs();
    // The progress bar's scale for the item now playing.
    const ProgressScale& progressScale() const { return progressScale_; }
    audio::Engine& engine() { return engine_; }
    audio::LastResortPlayer& fallbackPlayer() { return lastResort_; }

    // One tick of the end-of-track timer (the timer calls it; tests too).
    void endOfTrackTick();
    bool endOfTrackTimerActive() const { return endTimer_.isActive(); }
    int endOfTrackTickMs() const { return endTimer_.interval(); }

    // Frees the channel and the fallback player (before the engine goes).
    void release();

signals:
    // A row started playing (channel or fallback): windows refresh their
    // title and time, the equalizer applies its effects to channel().
    void itemStarted(int row);
    // A row's channel (or a stream's) is open, its sound settings applied, and it is about to
    // start: what goes onto it now (the equalizer's effects) is heard from
    // its first sample. Not for the media framework's player.
    void channelOpened(std::uint32_t channel);
    void stateChanged(velmora::player::PlayState state);
    // A row could not be played.
    void playFailed(int row, velmora::player::PlayProblem problem);

private:
    class Port;
    void freeChannel();
    void openRow(int index);
    void applySoundSettings();
    void readChannelFacts();
    void applyVolume(); // the master volume, or silence while muted
    void attachDsp();   // the plug-in's entry on the playing channel

    audio::Engine& engine_;
    // Declared before everything that frees channels: the channels' DSP
    // entries use the host until they are freed.
    audio::ladspa::Host dspHost_;
    std::uint32_t dspPlugin_ = 0;
    std::uint32_t dspEntry_ = 0; // the plug-in's entry on channel_, 0 for none
    playlist::Playlist* list_ = nullptr;
    bool outputMissing_ = false;
    audio::LastResortPlayer lastResort_;
    std::unique_ptr<playlist::PlaybackPort> port_;
    std::uint32_t channel_ = 0;
    bool fallback_ = false;
    ChannelFacts facts_;
    ProgressScale progressScale_;
    OpenSettings open_;
    bool repeat_ = false;
    bool randomPlay_ = false, reversedPlay_ = false;
    int volume_ = 100;
    bool muted_ = false;
    int balance_ = 0, tempo_ = 0, pitch_ = 0, sampleRate_ = 0;
    QTimer endTimer_;
    std::mt19937 rng_;
};

} // namespace velmora::player
