/*
 * Draws the visible rows and turns input into calls on the shared Playlist, keeping only the
 * scroll position, the selection anchor and the state of a drag for itself. The scroll bar's value
 * is the index of the top row, and painting, hit tests and scrolling all work from it. Clicks and
 * movement keys meet in moveFocusTo, which changes selection and focus together and then scrolls
 * the row into view. After the number of rows changes, rowsChanged must run so that the scroll
 * range fits again.
 */
#include "playlist/ui/PlaylistListBox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

using velmora::playlist::Playlist;

PlaylistListBox::PlaylistListBox(Playlist& list, QWidget* parent)
    : QAbstractScrollArea(parent), list_(list) {
    setObjectName("lbPlaylist");
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    verticalScrollBar()->setSingleStep(1);
    // The rows are painted from the scroll value, so each change of it needs a full repaint.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            [this] { viewport()->update(); });
}

int PlaylistListBox::visibleRows() const {
    // Counts whole rows only: a viewport 130 pixels high holds 10. The minimum of 1 keeps the page
    // step and page keys moving in a very low widget.
    return std::max(1, viewport()->height() / kRowHeight);
}

int PlaylistListBox::topRow() const {
    return verticalScrollBar()->value();
}

void PlaylistListBox::setTopRow(int index) {
    // The scroll bar limits the index to its range. It sends no valueChanged when the value stays
    // the same, hence the repaint below, which also shows a changed selection.
    verticalScrollBar()->setValue(index);
    viewport()->update();
}

int PlaylistListBox::rowAt(const QPoint& pos) const {
    // Integer division rounds toward zero, so without this test a point at y = -5 would count as
    // the top row.
    if (pos.y() < 0) return -1;
    const int index = topRow() + pos.y() / kRowHeight;
    return list_.valid(index) ? index : -1;
}

QRect PlaylistListBox::rowRect(int index) const {
    // With top row 10, row 12 starts at y = 26; rows above the top row get a negative y.
    return QRect(0, (index - topRow()) * kRowHeight, viewport()->width(), kRowHeight);
}

void PlaylistListBox::rowsChanged() {
    QScrollBar* bar = verticalScrollBar();
    // The largest value puts the last row at the bottom: 100 rows with 10 visible scroll from 0 to
    // 90. A list that fits gets the range 0 to 0.
    bar->setRange(0, std::max(0, list_.count() - visibleRows()));
    bar->setPageStep(visibleRows());
    viewport()->update();
}

void PlaylistListBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new height changes the number of visible rows, and with it the scroll range and page step.
    rowsChanged();
}

void PlaylistListBox::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    if (!drawItem_) return;
    const int first = topRow();
    for (int i = first; i < list_.count(); ++i) {
        const QRect rect = rowRect(i);
        // Stops at the first row that starts below the viewport, so a row cut by the lower edge is
        // still drawn.
        if (rect.top() >= viewport()->height()) break;
        int state = 0;
        if (list_.isSelected(i)) state |= Selected;
        if (i == list_.itemIndex() && hasFocus()) state |= Focused;
        // The callback may change pen, font or clip; save and restore keep that from reaching the
        // next row.
        painter.save();
        drawItem_(painter, i, rect, state);
        painter.restore();
    }
}

// Scrolls as little as possible: with top row 10 and 10 visible rows, row 25 gives top row 16, so
// it becomes the last one shown.
void PlaylistListBox::ensureVisible(int index) {
    if (!list_.valid(index)) return;
    if (index < topRow())
        setTopRow(index);
    else if (index >= topRow() + visibleRows())
        setTopRow(index - visibleRows() + 1);
}

// A plain move selects just this row, Ctrl toggles it, and Shift selects from the anchor to it,
// keeping the other rows only if Ctrl is held too. Plain and Ctrl moves set the anchor; Shift
// leaves it, so repeated Shift moves stretch from the same row. An invalid index changes nothing.
void PlaylistListBox::moveFocusTo(int index, Qt::KeyboardModifiers modifiers) {
    if (!list_.valid(index)) return;
    velmora::playlist::UpdateGuard guard(list_);
    if (modifiers & Qt::ShiftModifier) {
        if (anchor_ < 0) anchor_ = std::max(list_.itemIndex(), 0);
        if (!(modifiers & Qt::ControlModifier)) list_.setSelectedRange(0, list_.count() - 1, false);
        list_.setSelectedRange(anchor_, index, true);
    } else if (modifiers & Qt::ControlModifier) {
        list_.setSelected(index, !list_.isSelected(index));
        anchor_ = index;
    } else {
        list_.setSelectedRange(0, list_.count() - 1, false);
        list_.setSelected(index, true);
        anchor_ = index;
    }
    list_.setItemIndex(index);
    ensureVisible(index);
}

void PlaylistListBox::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const int index = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        if (index >= 0) {
            moveFocusTo(index, event->modifiers());
            pressed_ = true;
            pressPos_ = event->position().toPoint();
        }
    } else if (event->button() == Qt::RightButton) {
        // The right button never drags, so the row menu works.
        pressed_ = false;
        // A row already selected keeps the whole selection, so the menu can act on several rows.
        if (index >= 0 && !list_.isSelected(index)) moveFocusTo(index, {});
    }
}

void PlaylistListBox::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint pos = event->position().toPoint();
    // Small movements during a click stay below the drag distance; once a drag has begun the
    // distance no longer matters.
    if (!dragging_ && (pos - pressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    dragging_ = true;
    if (list_.empty()) return;
    const int c = rowAt(pos);
    // dragOver is called only when the pointer reaches a row other than the focused one.
    if (c >= 0 && c != list_.itemIndex()) {
        list_.dragOver(c);
        ensureVisible(c);
    }
}

void PlaylistListBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (dragging_ && !list_.empty()) {
        const int under = rowAt(event->position().toPoint());
        // Released outside the rows, the drop target is count(), one past the last index.
        const int a = under >= 0 ? under : list_.count();
        list_.dropMove(list_.itemIndex(), a);
    }
    pressed_ = false;
    dragging_ = false;
}

void PlaylistListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = rowAt(event->position().toPoint());
    if (index < 0) return;
    // The first press of a double-click has focused the row already; a
    // double-click delivered alone focuses it here.
    if (index != list_.itemIndex()) moveFocusTo(index, {});
    emit rowActivated(list_.itemIndex());
}

void PlaylistListBox::wheelEvent(QWheelEvent* event) {
    // In the active window with the list focused: one row per wheel message,
    // down for a negative or zero delta. Otherwise the usual scrolling.
    if (!hasFocus() || !window()->isActiveWindow()) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const int delta = event->angleDelta().y();
    // The scroll bar stops the step at either end of the list.
    setTopRow(topRow() + (delta <= 0 ? 1 : -1));
    event->accept();
}

void PlaylistListBox::keyPressEvent(QKeyEvent* event) {
    const int focused = list_.itemIndex();
    // With no row focused (-1), Up and Down both give row 0. In an empty list the targets are no
    // valid rows and moveFocusTo ignores them.
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Delete:
        emit deletePressed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focused >= 0) emit rowActivated(focused);
        return;
    case Qt::Key_Up:
        target = std::max(focused - 1, 0);
        break;
    case Qt::Key_Down:
        target = std::min(focused + 1, list_.count() - 1);
        break;
    case Qt::Key_PageUp:
        target = std::max(focused - visibleRows(), 0);
        break;
    case Qt::Key_PageDown:
        target = std::min(focused + visibleRows(), list_.count() - 1);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = list_.count() - 1;
        break;
    case Qt::Key_A:
        if (event->modifiers() & Qt::ControlModifier) {
            list_.selectAll();
            return;
        }
        // A without Ctrl is an ordinary key and goes to the base class.
        [[fallthrough]];
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    moveFocusTo(target, event->modifiers());
}

void PlaylistListBox::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuAt(event->globalPos());
}

void PlaylistListBox::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PlaylistListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PlaylistListBox::dropEvent(QDropEvent* event) {
    QStringList paths;
    // Addresses that are not local files are left out; if none remain, no signal is sent.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    if (!paths.isEmpty()) emit filesDropped(paths);
}
