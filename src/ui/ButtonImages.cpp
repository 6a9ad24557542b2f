/*
 * Draws each button symbol from simple shapes and packs it into a QIcon. buttonIcon renders the
 * picture at normal and at double resolution, and drawImage does the drawing for both. Shapes are
 * given as fractions of the target rectangle, so one description serves every size.
 */
#include "ui/ButtonImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velmora::ui {
namespace {

void drawImage(QPainter& p, ButtonImage image, const QRectF& r, const QColor& c) {
    const qreal w = r.width(), h = r.height();
    const QPointF o = r.topLeft();
    // Maps fractions to a point in r: in a 20 by 20 rectangle at the origin, at(0.3, 0.5) is (6,
    // 10).
    const auto at = [&](qreal x, qreal y) { return o + QPointF(x * w, y * h); };
    // x0 is the left end and x1 the right end in both directions; right only decides which of them
    // holds the tip. With (0.2, 0.5, false) the base stands at 0.5 and the tip at 0.2.
    const auto triangle = [&](qreal x0, qreal x1, bool right) {
        QPainterPath path;
        path.moveTo(at(right ? x0 : x1, 0.2));
        path.lineTo(at(right ? x1 : x0, 0.5));
        path.lineTo(at(right ? x0 : x1, 0.8));
        path.closeSubpath();
        p.fillPath(path, c);
    };
    const auto bar = [&](qreal x0, qreal x1) { p.fillRect(QRectF(at(x0, 0.22), at(x1, 0.78)), c); };
    // The line width follows the size but never drops below 1: a width of 24 gives 2, while 9
    // would give 0.75 and is raised to 1.
    QPen pen(c, std::max<qreal>(1.0, w / 12.0));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    switch (image) {
    case ButtonImage::Play:
        triangle(0.3, 0.75, true);
        break;
    case ButtonImage::Pause:
        bar(0.28, 0.43);
        bar(0.57, 0.72);
        break;
    case ButtonImage::Stop:
        p.fillRect(QRectF(at(0.28, 0.28), at(0.72, 0.72)), c);
        break;
    case ButtonImage::Next:
        triangle(0.2, 0.5, true);
        triangle(0.5, 0.8, true);
        bar(0.8, 0.86);
        break;
    case ButtonImage::Previous:
        bar(0.14, 0.2);
        triangle(0.2, 0.5, false);
        triangle(0.5, 0.8, false);
        break;
    case ButtonImage::Eject: {
        QPainterPath path;
        path.moveTo(at(0.5, 0.2));
        path.lineTo(at(0.8, 0.55));
        path.lineTo(at(0.2, 0.55));
        path.closeSubpath();
        p.fillPath(path, c);
        p.fillRect(QRectF(at(0.2, 0.65), at(0.8, 0.78)), c);
        break;
    }
    case ButtonImage::RepeatOn:
    case ButtonImage::RepeatOff: {
        // Off is the same picture, made partly transparent. The arrow head below is filled with
        // the pen's colour, not c, so that it fades along with the arc.
        if (image == ButtonImage::RepeatOff) {
            QColor faded = c;
            faded.setAlpha(110);
            pen.setColor(faded);
            p.setPen(pen);
        }
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc starts at 30 degrees and runs for 300, leaving a gap of 60 degrees at the right.
        p.drawArc(QRectF(at(0.2, 0.25), at(0.8, 0.75)), 30 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(at(0.72, 0.18));
        head.lineTo(at(0.9, 0.38));
        head.lineTo(at(0.66, 0.42));
        head.closeSubpath();
        p.fillPath(head, pen.color());
        break;
    }
    case ButtonImage::Mute:
    case ButtonImage::Unmute: {
        QPainterPath speaker;
        speaker.moveTo(at(0.15, 0.38));
        speaker.lineTo(at(0.32, 0.38));
        speaker.lineTo(at(0.52, 0.2));
        speaker.lineTo(at(0.52, 0.8));
        speaker.lineTo(at(0.32, 0.62));
        speaker.lineTo(at(0.15, 0.62));
        speaker.closeSubpath();
        p.fillPath(speaker, c);
        if (image == ButtonImage::Mute) {
            // Sound on: waves; a press mutes.
            p.drawArc(QRectF(at(0.42, 0.3), at(0.72, 0.7)), -50 * 16, 100 * 16);
            p.drawArc(QRectF(at(0.42, 0.18), at(0.86, 0.82)), -50 * 16, 100 * 16);
        } else {
            // Sound off: a cross takes the place of the waves.
            p.drawLine(at(0.62, 0.36), at(0.86, 0.64));
            p.drawLine(at(0.62, 0.64), at(0.86, 0.36));
        }
        break;
    }
    case ButtonImage::Minimize:
        p.drawLine(at(0.25, 0.72), at(0.75, 0.72));
        break;
    case ButtonImage::Close:
        p.drawLine(at(0.28, 0.28), at(0.72, 0.72));
        p.drawLine(at(0.28, 0.72), at(0.72, 0.28));
        break;
    case ButtonImage::Record:
        // Recording symbols have a fixed red and ignore c; without NoPen the circle would get an
        // outline in c.
        p.setBrush(QColor(200, 30, 30));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(at(0.25, 0.25), at(0.75, 0.75)));
        break;
    case ButtonImage::StopRecording:
        p.fillRect(QRectF(at(0.3, 0.3), at(0.7, 0.7)), QColor(200, 30, 30));
        break;
    }
}

} // namespace

QIcon buttonIcon(ButtonImage image, QSize size, QColor colour) {
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(size * scale);
        // With the ratio set before the painter opens, drawing stays in logical units: a size of
        // 16 by 16 at scale 2 has 32 by 32 pixels, yet the same rectangle fills it.
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap's content is undefined, so it is cleared first.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        drawImage(p, image, QRectF(QPointF(0, 0), QSizeF(size)), colour);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace velmora::ui
