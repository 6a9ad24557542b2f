#pragma once
// A borderless top-level window with a title panel and, for the windows that
// keep a place, its visibility, place and size restored from config.ini at
// creation and handed back at exit.

#include "common/ConfigTable.h"
#include "ui/TitlePanel.h"

#include <QWidget>
#include <optional>

namespace velmora::ui {

// The config keys of a window that keeps its place.
struct PlaceKeys {
    ConfigKey visible, top, left, width, height;
};

class ToolWindow : public QWidget {
    Q_OBJECT
public:
    ToolWindow(const QString& caption, QSize designedSize, bool withHideButton,
               QWidget* parent = nullptr);

    TitlePanel* titlePanel() const { return title_; }
    // The area below the title panel where the window's controls go.
    QWidget* body() const { return body_; }

    // Restores visibility, place and size (Top, Left, Width, Height in that order).
    void readPlace(const ConfigReader& config, const PlaceKeys& keys);
    void writePlace(ConfigValues& values) const;

    // A small grip at the bottom-right corner that resizes the window.
    void addSizeGrip();

signals:
    void hiddenByUser();

protected:
    // Runs when the "Hide" button is pressed; hides the window by default.
    virtual void hideButtonClick();
    void resizeEvent(QResizeEvent* event) override;

private:
    TitlePanel* title_;
    QWidget* body_;
    QWidget* grip_ = nullptr;
    std::optional<PlaceKeys> placeKeys_;
};

// Restores a stored window place: Top, then Left, then Width, then Height.
void applyStoredPlace(QWidget* window, int top, int left, int width, int height);

} // namespace velmora::ui
