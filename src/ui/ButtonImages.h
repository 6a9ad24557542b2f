#pragma once
// The pictures of the program's picture buttons, drawn by code at the
// button's size so they stay crisp at any scale: transport symbols, the CD
// tray, repeat, mute and the small title-bar buttons.

#include <QColor>
#include <QIcon>
#include <QSize>

namespace velmora::ui {

enum class ButtonImage {
    Previous,
    Play,
    Pause,
    Stop,
    Next,
    Eject,
    RepeatOn,
    RepeatOff,
    Mute,
    Unmute,
    Minimize,
    Close,
    Record,
    StopRecording,
};

QIcon buttonIcon(ButtonImage image, QSize size, QColor colour = QColor(40, 48, 64));

} // namespace velmora::ui
