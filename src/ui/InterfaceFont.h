#pragma once
// The fonts every window is laid out for. The windows place their controls
// in fixed pixels, so their texts fit only at a known font: Liberation Sans
// (the metrics of Arial) at 11 pixels, installed with Debian's
// fonts-liberation. Places too narrow for a value at that font (the
// information labels of the main window) take its narrow cut.

#include <QFont>

namespace velmora::ui {

// The interface font: Liberation Sans, 11 pixels (Arial, then the desktop's
// sans-serif when it is not installed).
QFont interfaceFont();
// The same at the narrow width, for labels that show long values in little room.
QFont narrowInterfaceFont();
// Makes interfaceFont() the application's font; call before any window is made.
void installInterfaceFont();

} // namespace velmora::ui
