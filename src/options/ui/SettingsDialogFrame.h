#pragma once
// The frame the plug-in settings dialogs share: their form scrolls when it
// is taller than the screen allows, a Close button under it, and a size
// that shows the whole form up to 480 pixels high.

#include <QDialog>
#include <QVBoxLayout>
#include <QWidget>

namespace velmora::options {

// Puts the form (inner, laid out by the caller) into outer with its scroll
// area and Close button, and sizes the dialog at least minimumWidth wide.
void frameSettingsForm(QDialog& dialog, QVBoxLayout& outer, QWidget* inner, int minimumWidth);

} // namespace velmora::options
