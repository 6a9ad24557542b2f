#pragma once
// Draws pixels straight into a widget's own X11 window, past Qt's backing
// store. Small areas that change 30 times a second (the moving title, the
// visual) then cost one or two requests each frame: no repaint of the
// backing store and no wait for the X server before the next frame, which
// Qt's flush of a repainted area needs. Where the X server shares memory
// with the program (MIT-SHM, a local server), whole images go through two
// shared segments used in turn, so a frame's pixels are not written into
// the socket; elsewhere (a remote display) they go in the request.
//
// A widget that uses it is a native child window that Qt does not paint
// (Qt::WA_PaintOnScreen with a null paint engine); it draws through this
// object in its paint event (exposes) and whenever its content changes.
// Only on X11, and only where the window's pixels are 32-bit words in the
// machine's byte order; elsewhere (Wayland, the offscreen platform of the
// tests) widgets paint through Qt as usual.

#include <QImage>
#include <QRect>
#include <QRgb>
#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

namespace velmora::ui {

// When what was drawn goes to the X server: at once, or with the next
// sendPending() (several widgets drawn in one frame then cost one write).
enum class Send { Now, Later };

class X11WindowPixels {
public:
    // True when the program runs on X11 and direct drawing is not switched
    // off (VELMORA_QT_PAINTING=1 keeps every widget on Qt's painting).
    static bool platformSupports();
    // Null when the widget's window cannot take the pixels as they are.
    static std::unique_ptr<X11WindowPixels> attach(QWidget* widget);
    ~X11WindowPixels();
    X11WindowPixels(const X11WindowPixels&) = delete;
    X11WindowPixels& operator=(const X11WindowPixels&) = delete;

    void fill(const QRect& area, QRgb colour);
    // Sends the pixels of a 32-bit image (Format_RGB32 words) to the window.
    void put(const std::uint32_t* pixels, int width, int height, int wordsPerLine, QPoint at);
    void put(const QImage& image, QPoint at);
    // Keeps an image on the X server, to be copied into the window later
    // without sending its pixels again.
    void keep(const QImage& image);
    void copyKept(const QRect& source, QPoint at);
    // True once images go to the window through shared memory.
    bool sharedMemory() const { return !shared_.empty(); }
    // Sends what was asked so far (Send::Now), or leaves it to sendPending.
    void flush(Send when = Send::Now);
    // Sends whatever any window's drawing left for later.
    static void sendPending();

private:
    // A segment of memory the X server reads images from.
    struct SharedImage {
        std::uint32_t segment = 0; // the server's name for it
        void* address = nullptr;
        std::size_t bytes = 0;
    };
    X11WindowPixels() = default;
    bool putShared(const std::uint32_t* pixels, int width, int height, int wordsPerLine, QPoint at);
    bool makeShared(std::size_t bytes);
    void freeShared();
    void putInto(std::uint32_t drawable, const std::uint32_t* pixels, int width, int height,
                 int wordsPerLine, QPoint at);
    void* connection_ = nullptr; // xcb_connection_t
    std::uint32_t window_ = 0;
    std::uint32_t gc_ = 0;
    std::uint32_t foreground_ = 0; // the fill colour the GC holds
    bool foregroundSet_ = false;
    std::uint32_t pixmap_ = 0;
    QSize pixmapSize_;
    std::uint8_t depth_ = 0;
    std::uint32_t maxRequestBytes_ = 0;
    std::vector<SharedImage> shared_; // two, used in turn; empty: none
    std::size_t nextShared_ = 0;
    bool sharedRefused_ = false; // the server cannot share memory with us
};

} // namespace velmora::ui
