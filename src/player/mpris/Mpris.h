#pragma once
// The desktop's media controls (MPRIS2): the service
// org.mpris.MediaPlayer2.velmora on the session bus, object
// /org/mpris/MediaPlayer2, with the root and Player interfaces. Every method
// drives the same Player the windows drive; what only the program can do
// (raise its window, quit, open a file the way its command line would, move
// the volume control) comes through Hooks, so the window shows the change.
//
// Threads: the UI thread only (QtDBus delivers calls on the object's thread).

#include "player/Player.h"

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace velmora::player {

// What the desktop is told of the item now playing.
struct MprisTrack {
    QString path; // local file path, or an address
    QString title, artist, album;
};

// The calls of both interfaces run with this object's D-Bus context (QtDBus
// gives an adaptor's calls the context of the object it adapts): a call can
// be answered with an error.
class MprisService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> raise;
        std::function<void()> quit;
        std::function<void(const QString& uri)> openUri;
        std::function<MprisTrack(int row)> describe; // the playlist's row
        std::function<void(int percent)> setVolume;  // default: the player's
        // Transport as the windows do it (default: the player's own calls).
        std::function<void()> play, pauseResume, stop, next, previous;
    };

    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.velmora";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    MprisService(Player& player, Hooks hooks, QObject* parent = nullptr);
    ~MprisService() override;

    // Registers the object and takes the service name on the session bus.
    // False (with the reason) when there is no bus or the name is taken.
    bool registerOnBus(QString* error = nullptr);

    // The volume changed outside the bus (the window's control).
    void volumeChanged();

    // What OpenUri takes: a file:// URI of an existing regular file whose
    // extension is a playable or a playlist one, or an http/https address
    // with a host. Gives the URI in the form handed to the openUri hook (a
    // file's path made clean), or an empty string and the reason.
    static QString acceptedUri(const QString& uri, QString* why = nullptr);

    // ---- used by the interfaces
    Player& player() { return player_; }
    const Hooks& hooks() const { return hooks_; }
    QString playbackStatus();
    QVariantMap metadata();
    qlonglong positionUs();
    double volume() const;
    void setVolume(double value);
    // False for a URI acceptedUri refuses: nothing is added, and a caller on
    // the bus gets org.freedesktop.DBus.Error.InvalidArgs with the reason.
    bool openUri(const QString& uri);
    void seekBy(qlonglong offsetUs);
    void setPosition(const QString& trackId, qlonglong positionUs);
    QString trackId() const;
    void playPause();

signals:
    void seeked(qlonglong positionUs);

private:
    void notify(const QString& interface, const QVariantMap& changed);
    void seekToUs(qlonglong positionUs);
    // The item's length in microseconds; 0 when it is not known (a stream).
    qlonglong lengthUs();

    Player& player_;
    Hooks hooks_;
    int row_ = -1;       // the playlist row now playing
    bool onBus_ = false; // registered: signals are sent, the name is given back
};

} // namespace velmora::player
