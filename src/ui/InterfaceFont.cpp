/*
 * Builds the normal and the narrow interface font from lists of families, of which Qt takes the
 * first one available.
 */
#include "ui/InterfaceFont.h"

#include <QApplication>

namespace velmora::ui {
namespace {

constexpr int kPixelSize = 11;

QFont fontOf(const QStringList& families) {
    QFont font(families.first());
    font.setFamilies(families);
    // Guides Qt's choice when none of the families is installed.
    font.setStyleHint(QFont::SansSerif);
    // A size in pixels, unlike points, does not change with the screen's DPI.
    font.setPixelSize(kPixelSize);
    return font;
}

} // namespace

QFont interfaceFont() {
    return fontOf({"Liberation Sans", "Arial", "Arimo"});
}

QFont narrowInterfaceFont() {
    return fontOf({"Liberation Sans Narrow", "Arial Narrow", "DejaVu Sans Condensed"});
}

void installInterfaceFont() {
    QApplication::setFont(interfaceFont());
}

} // namespace velmora::ui
