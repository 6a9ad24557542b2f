/*
 * Puts the player on the session bus as an MPRIS media player, so that a desktop can show and
 * drive it. Two adaptor classes translate the bus's properties and slots into calls on
 * MprisService, which does the unit conversion, checking and seeking. Requests go to the window's
 * hook where one is set and otherwise, for the transport and volume, straight to the Player. In
 * the other direction the Player's signals become property-change messages and Seeked signals.
 * These messages go out only after registerOnBus has succeeded, and the row remembered from
 * itemStarted decides the track id and metadata.
 */
#include "player/mpris/Mpris.h"

#include "playlist/Playlist.h"

#include "playlist/Extensions.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace velmora::player {
namespace {

constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// The object path MPRIS reserves for "no current track"; trackId() gives it when no playlist row
// plays.
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// Seconds from the player as microseconds for the bus: never negative, and a
// value that is not a number or beyond any real length gives 0 or the
// largest length, never a conversion out of range.
qlonglong toMicroseconds(double seconds) {
    // The cap keeps the product in range: 1e12 s times 1e6 is 1e18, below the 64-bit limit of
    // about 9.2e18.
    constexpr double kLongest = 1e12; // seconds: over 30,000 years
    if (!(seconds > 0)) return 0;     // also NaN
    return qlonglong(std::llround(std::min(seconds, kLongest) * 1e6));
}

// a + b, held at the ends of the 64-bit range instead of wrapping.
qlonglong saturatingAdd(qlonglong a, qlonglong b) {
    qlonglong sum = 0;
    // The builtin returns true on overflow, so the plain sum is returned only when it is exact.
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // which end was passed.
    return b > 0 ? std::numeric_limits<qlonglong>::max() : std::numeric_limits<qlonglong>::min();
}

// The root interface: who we are and what the desktop may ask of the program.
class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ uriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ mimeTypes)
public:
    // The service is the QObject parent: it deletes the adaptor, and Qt finds the adaptor among
    // its children when the object is exported.
    explicit RootAdaptor(MprisService* s) : QDBusAbstractAdaptor(s), s_(s) {}
    // The capability follows the hook, so a desktop is offered Quit only when there is something
    // to carry it out; Raise works the same way.
    bool canQuit() const { return bool(s_->hooks().quit); }
    bool canRaise() const { return bool(s_->hooks().raise); }
    bool hasTrackList() const { return false; }
    QString identity() const { return "Velmora"; }
    QString desktopEntry() const { return "velmora"; }
    // The same three schemes that acceptedUri() lets through; change the two together.
    QStringList uriSchemes() const { return {"file", "http", "https"}; }
    QStringList mimeTypes() const {
        // Only an announcement to the desktop: acceptedUri() decides by file extension and does
        // not consult this list.
        return {"audio/mpeg",   "audio/x-wav",      "audio/ogg",       "audio/x-vorbis+ogg",
                "audio/flac",   "audio/x-ms-wma",   "audio/mp4",       "audio/aac",
                "audio/x-mod",  "audio/x-xm",       "audio/x-it",      "audio/x-s3m",
                "audio/midi",   "audio/x-musepack", "audio/x-wavpack", "audio/x-ape",
                "audio/x-aiff", "audio/x-tta",      "audio/ac3",       "audio/x-mpegurl",
                "audio/x-scpls"};
    }
public slots:
    void Raise() {
        if (s_->hooks().raise) s_->hooks().raise();
    }
    void Quit() {
        if (s_->hooks().quit) s_->hooks().quit();
    }

private:
    MprisService* s_;
};

// The Player interface: transport, position, volume and what plays.
class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canControl)
    Q_PROPERTY(bool CanGoPrevious READ canControl)
    Q_PROPERTY(bool CanPlay READ canControl)
    Q_PROPERTY(bool CanPause READ canControl)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit PlayerAdaptor(MprisService* s) : QDBusAbstractAdaptor(s), s_(s) {
        // Signal to signal: each seeked the service emits leaves on the bus as this interface's
        // Seeked.
        connect(s, &MprisService::seeked, this, &PlayerAdaptor::Seeked);
    }
    QString playbackStatus() const { return s_->playbackStatus(); }
    // Tempo is a sound control of its own; the desktop sees the normal rate.
    double rate() const { return 1.0; }
    // Writes are dropped. Minimum, maximum and current rate all read 1.0, which tells clients that
    // the rate is fixed.
    void setRate(double) {}
    QVariantMap metadata() const { return s_->metadata(); }
    double volume() const { return s_->volume(); }
    void setVolume(double v) { s_->setVolume(v); }
    qlonglong position() const { return s_->positionUs(); }
    bool canControl() const { return true; }
    // Changes as items come and go, which is why both Player signal handlers send CanSeek again.
    bool canSeek() const { return s_->player().hasItem(); }
public slots:
    void Next() {
        call(s_->hooks().next, [this] { s_->player().next(); });
    }
    void Previous() {
        call(s_->hooks().previous, [this] { s_->player().previous(); });
    }
    void Pause() {
        // pauseResume is a toggle, so without this test a Pause sent while already paused would
        // resume playback.
        if (s_->player().state() == PlayState::Playing)
            call(s_->hooks().pauseResume, [this] { s_->player().pauseResume(); });
    }
    void PlayPause() { s_->playPause(); }
    void Stop() {
        call(s_->hooks().stop, [this] { s_->player().stop(); });
    }
    void Play() {
        // Ignored while playing, because Player::play() would then start the focused row instead
        // of leaving the song alone.
        if (s_->player().state() != PlayState::Playing)
            call(s_->hooks().play, [this] { s_->player().play(); });
    }
    void Seek(qlonglong offsetUs) { s_->seekBy(offsetUs); }
    void SetPosition(const QDBusObjectPath& track, qlonglong positionUs) {
        s_->setPosition(track.path(), positionUs);
    }
    void OpenUri(const QString& uri) { s_->openUri(uri); }
signals:
    void Seeked(qlonglong Position);

private:
    // The hook replaces the direct player call; the two are never both run, or Next would skip two
    // rows.
    static void call(const std::function<void()>& hook, const std::function<void()>& fallback) {
        if (hook)
            hook();
        else
            fallback();
    }
    MprisService* s_;
};

} // namespace

MprisService::MprisService(Player& player, Hooks hooks, QObject* parent)
    : QObject(parent), player_(player), hooks_(std::move(hooks)) {
    new RootAdaptor(this);
    new PlayerAdaptor(this);
    connect(&player_, &Player::itemStarted, this, [this](int row) {
        // Must be set before the notification, since metadata() and trackId() read it. A stream
        // reports row -1 and so gets no title or URL here.
        row_ = row;
        notify(kPlayerInterface, {{"Metadata", metadata()},
                                  {"PlaybackStatus", playbackStatus()},
                                  {"CanSeek", player_.hasItem()}});
        // MPRIS does not announce Position through property changes, so clients that count the
        // time themselves need this to start again from the new item's position.
        emit seeked(positionUs());
    });
    connect(&player_, &Player::stateChanged, this, [this](PlayState) {
        notify(kPlayerInterface,
               {{"PlaybackStatus", playbackStatus()}, {"CanSeek", player_.hasItem()}});
    });
}

MprisService::~MprisService() {
    // Only a completed registration is undone; otherwise the bus is not touched.
    if (!onBus_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kObjectPath);
    bus.unregisterService(kServiceName);
}

bool MprisService::registerOnBus(QString* error) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!bus.isConnected()) return fail("no session bus: " + bus.lastError().message());
    // The object goes up before the name, so a client that sees the name appear finds the object
    // already answering.
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors))
        return fail("the media-controls object could not be registered");
    if (!bus.registerService(kServiceName)) {
        // Undoes the first step, so a failed registration leaves nothing exported and onBus_
        // unset.
        bus.unregisterObject(kObjectPath);
        return fail(QString(kServiceName) + " is taken: " + bus.lastError().message());
    }
    onBus_ = true;
    return true;
}

QString MprisService::playbackStatus() {
    switch (player_.state()) {
    case PlayState::Playing:
        return "Playing";
    case PlayState::Paused:
        return "Paused";
    case PlayState::Stopped:
        break;
    }
    return "Stopped";
}

QString MprisService::trackId() const {
    // The id is built from the row index: row 3 gives /org/velmora/track/3.
    return row_ >= 0 && player_.hasItem() ? QString("/org/velmora/track/%1").arg(row_) : kNoTrack;
}

QVariantMap MprisService::metadata() {
    QVariantMap map;
    // Wrapped so that it travels as a D-Bus object path; as a plain QString it would have the
    // wrong type for this key.
    map["mpris:trackid"] = QVariant::fromValue(QDBusObjectPath(trackId()));
    if (row_ < 0 || !player_.hasItem()) return map;
    MprisTrack track;
    // The hook's description is used alone when set. The playlist branch fills no album, and
    // checks the row because the list may have changed since the song started.
    if (hooks_.describe) {
        track = hooks_.describe(row_);
    } else if (playlist::Playlist* list = player_.playlist(); list && list->valid(row_)) {
        track.path = QString::fromStdString(std::string(list->rowText(row_)));
        track.title = QString::fromStdString(std::string(list->GetEntryTitle(row_)));
        track.artist = QString::fromStdString(std::string(list->GetEntryArtist(row_)));
    }
    if (!track.path.isEmpty()) {
        const QUrl url =
            track.path.contains("://") ? QUrl(track.path) : QUrl::fromLocalFile(track.path);
        map["xesam:url"] = url.toString(QUrl::FullyEncoded);
    }
    if (!track.title.isEmpty()) map["xesam:title"] = track.title;
    // MPRIS defines the artist as a list of strings, even for one name.
    if (!track.artist.isEmpty()) map["xesam:artist"] = QStringList{track.artist};
    if (!track.album.isEmpty()) map["xesam:album"] = track.album;
    // An unknown or zero length leaves the key out rather than claiming a track of no duration.
    if (const qlonglong length = lengthUs(); length > 0) map["mpris:length"] = length;
    return map;
}

qlonglong MprisService::positionUs() {
    if (!player_.hasItem()) return 0;
    return toMicroseconds(player_.positionSeconds());
}

qlonglong MprisService::lengthUs() {
    if (!player_.hasItem()) return 0;
    return toMicroseconds(player_.totalSeconds());
}

// Returns the URI in normal, fully encoded form, or an empty string with the reason in why, which
// may be null. Web addresses are checked only for a host, while files must exist and have a known
// extension.
QString MprisService::acceptedUri(const QString& uri, QString* why) {
    const auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return QString();
    };
    // Tolerant: a client that leaves a space in a path unencoded is understood.
    const QUrl url(uri, QUrl::TolerantMode);
    if (!url.isValid()) return refuse("not a valid URI: " + uri);
    const QString scheme = url.scheme();
    if (scheme == "http" || scheme == "https") {
        if (url.host().isEmpty()) return refuse("an address without a host: " + uri);
        return url.toString(QUrl::FullyEncoded);
    }
    if (scheme != "file")
        return refuse(scheme.isEmpty() ? "not an absolute URI: " + uri
                                       : "URIs of the kind \"" + scheme + ":\" are not opened");
    if (!url.host().isEmpty() && url.host() != "localhost")
        return refuse("a file on another machine: " + uri);
    // An unencoded ? or # in a file name would cut the path short at that point; such names must
    // arrive as %3F or %23.
    if (url.hasQuery() || url.hasFragment()) return refuse("a file URI with a query: " + uri);
    QUrl onThisMachine = url;
    onThisMachine.setHost(QString()); // file://localhost/x is file:///x
    // Dots are resolved in the text before the file is looked up: /a/../b.mp3 becomes /b.mp3.
    const QString path = QDir::cleanPath(onThisMachine.toLocalFile());
    if (!QDir::isAbsolutePath(path)) return refuse("not an absolute file URI: " + uri);
    const std::string local = QFile::encodeName(path).toStdString();
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes the next test while a
    // directory or device does not.
    if (::stat(local.c_str(), &st) != 0) return refuse("no such file: " + path);
    if (!S_ISREG(st.st_mode)) return refuse("not a file: " + path);
    const std::string ext = playlist::lowerExtension(local);
    if (playlist::playableIndex(ext) < 0 && !playlist::isPlaylistExtension(ext))
        return refuse("not a file type Velmora plays: " + path);
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

bool MprisService::openUri(const QString& uri) {
    QString why;
    const QString accepted = acceptedUri(uri, &why);
    if (accepted.isEmpty()) {
        // The caller is told, with the standard error for a wrong argument.
        if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, why);
        return false;
    }
    if (hooks_.openUri) hooks_.openUri(accepted);
    return true;
}

double MprisService::volume() const {
    return player_.volume() / 100.0;
}

void MprisService::setVolume(double value) {
    // clamp would let NaN through, and lround has no defined result for it.
    if (std::isnan(value)) return;
    // Out-of-range values are held at the ends: 1.7 gives 100, -0.2 gives 0, and 0.456 gives 46.
    const int percent = int(std::lround(std::clamp(value, 0.0, 1.0) * 100));
    if (hooks_.setVolume)
        hooks_.setVolume(percent);
    else
        player_.setVolume(percent);
    volumeChanged();
}

void MprisService::volumeChanged() {
    notify(kPlayerInterface, {{"Volume", volume()}});
}

void MprisService::playPause() {
    // From a stop there is nothing to toggle, so play is used; playing and paused both go through
    // the toggle.
    if (player_.state() == PlayState::Stopped) {
        if (hooks_.play)
            hooks_.play();
        else
            player_.play();
    } else if (hooks_.pauseResume) {
        hooks_.pauseResume();
    } else {
        player_.pauseResume();
    }
}

void MprisService::seekToUs(qlonglong positionUs) {
    const qlonglong length = lengthUs();
    if (length <= 0) return; // no item, or a stream: nowhere to seek to
    // Clamped to the track, then turned into seconds, as both branches below start from seconds.
    const double seconds = double(std::clamp<qlonglong>(positionUs, 0, length)) / 1e6;
    if (player_.usingFallback()) {
        // The fallback player's progress scale is in whole seconds, so 12.9 s seeks to 12.
        player_.seekTo(int(seconds));
    } else {
        const std::uint64_t bytes =
            player_.engine().channelSeconds2Bytes(player_.channel(), seconds);
        // seekTo takes a bar position, not bytes; the two differ once a channel is so long that
        // its scale has a shift.
        player_.seekTo(player_.progressScale().toBar(std::int64_t(bytes)));
    }
    // Reads the position back, so clients learn where the player landed and not what was asked.
    // The this-> is needed because the parameter hides the method.
    emit seeked(this->positionUs());
}

void MprisService::seekBy(qlonglong offsetUs) {
    const qlonglong length = lengthUs();
    if (length <= 0) return;
    // Any offset the bus can carry: the sum is held at the ends of the range.
    const qlonglong target = saturatingAdd(positionUs(), offsetUs);
    // Beyond the end means the next track; before the start, the start.
    if (target > length) {
        // With a length of 200 s and a position of 190 s, +15 s makes 205 and goes to the next
        // track, while -300 s makes -110 and seeks to 0.
        if (hooks_.next)
            hooks_.next();
        else
            player_.next();
        return;
    }
    seekToUs(std::max<qlonglong>(0, target));
}

void MprisService::setPosition(const QString& track, qlonglong positionUs) {
    // A stale track id (the desktop asked for the track before) is ignored,
    // and so is a position outside the track.
    if (track != trackId() || positionUs < 0 || positionUs > lengthUs()) return;
    seekToUs(positionUs);
}

void MprisService::notify(const QString& interface, const QVariantMap& changed) {
    // Without a bus nothing is asked of it again (each try may start a
    // helper that looks for one).
    if (!onBus_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, "org.freedesktop.DBus.Properties",
                                                     "PropertiesChanged");
    // The last argument lists properties whose values clients must fetch again; it is empty
    // because the new values are in the map.
    signal << interface << changed << QStringList();
    bus.send(signal);
}

} // namespace velmora::player

#include "Mpris.moc"
