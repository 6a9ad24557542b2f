#pragma once
// Every message the windows show to the user goes through here: a message
// box with the application title by default. Tests install a presenter of
// their own so nothing modal blocks them, and check what was shown.
//
// A splash screen never hides a message: it is closed before the box shows.
// Once the program has been told to end (a termination signal), nobody is
// there to answer a box: the open dialogs close and every later message
// goes to standard error only.

#include <QMessageBox>
#include <QString>
#include <functional>

namespace velmora::ui {

using MessagePresenter = std::function<void(QMessageBox::Icon icon, const QString& text)>;

// Shows text with the icon (Information for a plain message, Critical for an
// error dialog, Warning) in a modal box with an OK button, captioned with
// the application's name unless another caption is given.
void showMessage(QMessageBox::Icon icon, const QString& text, QWidget* parent = nullptr,
                 const QString& caption = {});

// Replaces the presenter (an empty function restores the message box).
void setMessagePresenter(MessagePresenter presenter);

// Closes every open dialog (message boxes, file and input dialogs, as if
// cancelled) and sends every later message to standard error.
void endInteraction();
bool interactionEnded();
// Messages are shown again (for tests that ended the interaction).
void resumeInteraction();

} // namespace velmora::ui
