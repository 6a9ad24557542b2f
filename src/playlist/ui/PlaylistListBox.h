#pragma once
// lbPlaylist: the playlist's multi-select list of 13-pixel rows over the core
// Playlist. Only the rows on screen are drawn (each through the drawItem
// callback, which is where artist and title are worked out), so 100,000 rows
// cost no more than a screenful. The selection, the focused row and the row
// order live in the Playlist; this widget turns mouse, wheel and keys into
// calls on it.
//
// Left-button drags move the focused row with the pointer (one exchange per
// row crossed) and drop it where the button is released; files dragged in
// from a file manager arrive through filesDropped.

#include "playlist/Playlist.h"

#include <QAbstractScrollArea>
#include <QStringList>
#include <functional>

class PlaylistListBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 13;

    explicit PlaylistListBox(velmora::playlist::Playlist& list, QWidget* parent = nullptr);

    enum State { Selected = 1, Focused = 2 };
    using DrawItem = std::function<void(QPainter&, int index, const QRect&, int state)>;
    void setDrawItem(DrawItem draw) { drawItem_ = std::move(draw); }

    // Index of the row at a point of the viewport, or -1 below the last row.
    int rowAt(const QPoint& viewportPos) const;
    QRect rowRect(int index) const;
    int topRow() const;
    void setTopRow(int index);
    int visibleRows() const;

    // Call after the rows changed: updates the scroll range and repaints.
    void rowsChanged();

signals:
    void rowActivated(int index); // double-click or Enter on a row
    void deletePressed();
    void filesDropped(const QStringList& paths);
    void contextMenuAt(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void moveFocusTo(int index, Qt::KeyboardModifiers modifiers);
    void ensureVisible(int index);

    velmora::playlist::Playlist& list_;
    DrawItem drawItem_;
    int anchor_ = -1;
    bool pressed_ = false; // left button held on a row: a drag may start
    bool dragging_ = false;
    QPoint pressPos_;
};
