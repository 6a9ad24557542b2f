#pragma once
// The 25-pixel panel across the top of every borderless window. Pressing the
// mouse on it starts a system move of its window, so the window is dragged by
// its title panel. It may carry a small "Hide" button at its right end.

#include <QLabel>
#include <QToolButton>
#include <QWidget>

namespace velmora::ui {

class TitlePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 25;

    TitlePanel(const QString& caption, bool withHideButton, QWidget* parent);

    QLabel* captionLabel() const { return caption_; }
    QToolButton* hideButton() const { return hide_; }

signals:
    void hideClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* caption_;
    QToolButton* hide_ = nullptr;
};

// Starts a window-manager move of the widget's top-level window; false when
// the platform cannot (then nothing happens).
bool startWindowMove(QWidget* widget);

} // namespace velmora::ui
