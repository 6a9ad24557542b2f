#pragma once
// Paints a label from a picture of itself, made again only when what the
// label shows changes (its text, size, font, palette, alignment, enabled
// state or pixel ratio). A label that mostly moves, like the scrolling title,
// then costs one copy per frame instead of laying out and shaping its text
// on every repaint. The picture is drawn as the label draws plain text (the
// style's item text on a transparent ground); labels with a frame, margin,
// indent, wrapping, rich text or a pixmap paint themselves as usual.

#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QString>

namespace velmora::app {

// Draws plain text as a QLabel without frame or margin draws it: through the
// widget's style, in its palette and foreground role, aligned in rect.
void drawPlainLabelText(QPainter& painter, const QWidget& widget, const QRect& rect,
                        Qt::Alignment alignment, const QString& text, bool enabled,
                        QPalette::ColorRole role);

class LabelPicture : public QObject {
    Q_OBJECT

public:
    // Watches the label's paint events (the label becomes the parent).
    explicit LabelPicture(QLabel* label);

    // How many times the picture has been made.
    int picturesMade() const { return made_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool suitable() const;
    bool current() const;
    void remake();

    QLabel* label_;
    QPixmap picture_;
    int made_ = 0;
    // What the picture was made from.
    QString text_;
    QSize size_;
    QFont font_;
    qint64 paletteKey_ = 0;
    Qt::Alignment alignment_;
    bool enabled_ = true;
    qreal ratio_ = 0;
};

} // namespace velmora::app
