#pragma once
// Controls the borderless windows place by hand at their designed pixels.

#include <QPushButton>
#include <QRect>
#include <QString>

namespace velmora::ui {

// A push button with its hint at its place; it takes no keyboard focus, as
// the player's buttons are pressed with the mouse and the hot keys.
QPushButton* makeButton(const QString& text, const QString& hint, QWidget* parent, QRect place);

} // namespace velmora::ui
