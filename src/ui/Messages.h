#pragma once
// Every message the windows show to the user goes through here: a message
// box with the application title by default. Tests install a presenter of
// their own so nothing modal blocks them, and check what was shown.

#include <QMessageBox>
#include <QString>
#include <functional>

namespace velmora::ui {

using MessagePresenter = std::function<void(QMessageBox::Icon icon, const QString& text)>;

// Shows text with the icon (Information for a plain message, Critical for an
// error dialog, Warning) in a modal box with an OK button.
void showMessage(QMessageBox::Icon icon, const QString& text, QWidget* parent = nullptr);

// Replaces the presenter (an empty function restores the message box).
void setMessagePresenter(MessagePresenter presenter);

} // namespace velmora::ui
