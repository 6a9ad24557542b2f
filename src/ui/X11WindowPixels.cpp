/*
 * Draws pixels straight into a native window over the application's own xcb connection, without
 * Qt's painting. attach() yields an object only where the window takes 32-bit words as a QImage
 * stores them. put() copies through one of two shared memory segments or, where these fail, sends
 * the pixels in plain requests; keep() stores an image on the server for copyKept() to draw from.
 * Requests may wait in xcb's buffer until flush(), or sendPending() after a postponed one.
 */
#include "ui/X11WindowPixels.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace velmora::ui {

namespace {

// Null without an application object and on any platform other than X11.
xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The pixmap format of a depth: 32 bits per pixel in the machine's byte
// order is what a QImage's RGB32 words are.
bool takesRgb32Words(xcb_connection_t* c, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const std::uint8_t machineOrder = std::endian::native == std::endian::little
                                          ? XCB_IMAGE_ORDER_LSB_FIRST
                                          : XCB_IMAGE_ORDER_MSB_FIRST;
    // A server with the other byte order would need each word swapped, so it is refused.
    if (setup->image_byte_order != machineOrder) return false;
    // Depth and storage differ: a depth of 24 usually still takes 32 bits per pixel, and that
    // storage size is what counts here.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    return false;
}

} // namespace

bool X11WindowPixels::platformSupports() {
    // Unset, empty and "0" leave this way of drawing on; any other value turns it off, "no" as
    // well as "1".
    const char* off = std::getenv("VELMORA_QT_PAINTING");
    if (off && *off && std::strcmp(off, "0") != 0) return false;
    return QGuiApplication::platformName() == QLatin1String("xcb") && x11Connection();
}

std::unique_ptr<X11WindowPixels> X11WindowPixels::attach(QWidget* widget) {
    xcb_connection_t* c = x11Connection();
    // The attribute is tested before winId() is called, because winId() would itself turn the
    // widget into a native one.
    if (!c || !widget->testAttribute(Qt::WA_NativeWindow)) return nullptr;
    const auto window = xcb_window_t(widget->winId());
    if (!window) return nullptr;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry) return nullptr;
    const std::uint8_t depth = geometry->depth;
    std::free(geometry);
    if (!takesRgb32Words(c, depth)) return nullptr;

    std::unique_ptr<X11WindowPixels> pixels(new X11WindowPixels);
    pixels->connection_ = c;
    pixels->window_ = window;
    pixels->depth_ = depth;
    // Without BIG-REQUESTS a request holds at most 256 KB; stay well below.
    pixels->maxRequestBytes_ =
        std::min<std::uint32_t>(xcb_get_maximum_request_length(c) * 4, std::uint32_t(1) << 20) - 64;
    // One graphics context serves both the window and the kept pixmap. That works only between
    // drawables of the same root and depth, which keep() ensures by creating the pixmap from
    // window_ and depth_.
    pixels->gc_ = xcb_generate_id(c);
    // No exposure events for copies: the copied areas are never hidden.
    const std::uint32_t values[] = {0};
    xcb_create_gc(c, pixels->gc_, window, XCB_GC_GRAPHICS_EXPOSURES, values);
    return pixels;
}

X11WindowPixels::~X11WindowPixels() {
    auto* c = static_cast<xcb_connection_t*>(connection_);
    // The connection goes with the application; after that nothing is freed
    // on the server (the segments are detached here all the same).
    if (!c || x11Connection() != c) {
        for (SharedImage& image : shared_)
            shmdt(image.address);
        return;
    }
    freeShared();
    if (pixmap_) xcb_free_pixmap(c, pixmap_);
    xcb_free_gc(c, gc_);
    // Sent at once, as no later drawing of this object would push the frees out of the buffer.
    xcb_flush(c);
}

void X11WindowPixels::fill(const QRect& area, QRgb colour) {
    if (area.isEmpty()) return;
    auto* c = static_cast<xcb_connection_t*>(connection_);
    // The top byte is made opaque, since a window of depth 32 may treat it as alpha: 0x00102030
    // becomes 0xff102030.
    const std::uint32_t pixel = colour | 0xff000000u;
    // The context remembers its foreground, so fills of one colour in a row cost one change. Code
    // that sets the foreground elsewhere must update foreground_ too.
    if (!foregroundSet_ || foreground_ != pixel) {
        xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &pixel);
        foreground_ = pixel;
        foregroundSet_ = true;
    }
    // The protocol holds positions in 16 signed bits and sizes in 16 unsigned ones; larger values
    // would wrap.
    const xcb_rectangle_t r{std::int16_t(area.x()), std::int16_t(area.y()),
                            std::uint16_t(area.width()), std::uint16_t(area.height())};
    xcb_poly_fill_rectangle(c, window_, gc_, 1, &r);
}

void X11WindowPixels::put(const std::uint32_t* pixels, int width, int height, int wordsPerLine,
                          QPoint at) {
    // False means nothing was sent, so the fallback does not draw twice. Either way the caller's
    // pixels are no longer needed on return.
    if (putShared(pixels, width, height, wordsPerLine, at)) return;
    putInto(window_, pixels, width, height, wordsPerLine, at);
}

bool X11WindowPixels::makeShared(std::size_t bytes) {
    auto* c = static_cast<xcb_connection_t*>(connection_);
    // Asked first because xcb shuts the connection down on a request of an extension the server
    // lacks.
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return false;
    // Both segments are replaced together and so have one size, which lets putShared() look at the
    // first alone.
    freeShared();
    for (int i = 0; i < 2; ++i) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) break;
        void* address = shmat(id, nullptr, 0);
        // shmat() reports failure as -1, not as null.
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            break;
        }
        const std::uint32_t segment = xcb_generate_id(c);
        // The checked call waits for the server's answer, so a refusal is known here and not as a
        // later error event. The final 1 lets the server only read the segment.
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_shm_attach_checked(c, segment, std::uint32_t(id), 1));
        // Marked for removal once the server has it: it goes when both sides
        // have let go, also if the program ends without detaching.
        shmctl(id, IPC_RMID, nullptr);
        if (error) { // a server on another machine, or in another namespace
            std::free(error);
            shmdt(address);
            break;
        }
        shared_.push_back({segment, address, bytes});
    }
    // Two segments or none: a single one would be overwritten while the server may still read the
    // last frame from it.
    if (shared_.size() == 2) return true;
    freeShared();
    return false;
}

void X11WindowPixels::freeShared() {
    auto* c = static_cast<xcb_connection_t*>(connection_);
    for (SharedImage& image : shared_) {
        // Puts already queued are not disturbed: the server has its own attachment and handles the
        // detach after them.
        xcb_shm_detach(c, image.segment);
        shmdt(image.address);
    }
    shared_.clear();
}

bool X11WindowPixels::putShared(const std::uint32_t* pixels, int width, int height,
                                int wordsPerLine, QPoint at) {
    // After one failure later frames go straight to plain requests instead of trying, and waiting
    // for the server, again.
    if (sharedRefused_ || width <= 0 || height <= 0) return false;
    const std::size_t rowBytes = std::size_t(width) * 4;
    const std::size_t bytes = rowBytes * std::size_t(height);
    // Segments grow but do not shrink: 800 by 600 needs 1,920,000 bytes, and a smaller image
    // afterwards reuses them.
    if ((shared_.empty() || shared_.front().bytes < bytes) && !makeShared(bytes)) {
        sharedRefused_ = true;
        return false;
    }
    // The server reads a segment when it handles the request, well within
    // the 33 ms before the segment is written again two frames later: the
    // frames need no wait for it (a server that lagged two frames behind
    // would show one frame mixed with a later one).
    SharedImage& image = shared_[nextShared_];
    nextShared_ = (nextShared_ + 1) % shared_.size();
    auto* to = static_cast<std::uint8_t*>(image.address);
    // The request below gives the width as the full row length, so padding at the row ends must
    // not be copied.
    if (wordsPerLine == width) {
        std::memcpy(to, pixels, bytes);
    } else {
        for (int y = 0; y < height; ++y)
            std::memcpy(to + std::size_t(y) * rowBytes,
                        pixels + std::size_t(y) * std::size_t(wordsPerLine), rowBytes);
    }
    auto* c = static_cast<xcb_connection_t*>(connection_);
    xcb_shm_put_image(c, window_, gc_, std::uint16_t(width), std::uint16_t(height), 0, 0,
                      std::uint16_t(width), std::uint16_t(height), std::int16_t(at.x()),
                      std::int16_t(at.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, image.segment, 0);
    return true;
}

void X11WindowPixels::putInto(std::uint32_t drawable, const std::uint32_t* pixels, int width,
                              int height, int wordsPerLine, QPoint at) {
    if (width <= 0 || height <= 0) return;
    auto* c = static_cast<xcb_connection_t*>(connection_);
    const std::uint32_t rowBytes = std::uint32_t(width) * 4;
    // Large images go out in strips. With 262,076 bytes allowed, a row of 800 pixels takes 3,200,
    // so 81 rows fit and 600 rows need 8 requests. At least one row is taken, or the loop would
    // not advance.
    const int rowsPerRequest = std::max(1, int(maxRequestBytes_ / rowBytes));
    // Rows are sent as they lie when they have no padding; otherwise packed.
    std::vector<std::uint32_t> packed;
    for (int top = 0; top < height; top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, height - top);
        const std::uint32_t* first = pixels + std::size_t(top) * std::size_t(wordsPerLine);
        const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>(first);
        // With width 3 and 4 words per line, words 0 to 2 and 4 to 6 are copied and word 3 is
        // dropped.
        if (wordsPerLine != width) {
            packed.resize(std::size_t(rows) * std::size_t(width));
            for (int y = 0; y < rows; ++y)
                std::memcpy(packed.data() + std::size_t(y) * std::size_t(width),
                            first + std::size_t(y) * std::size_t(wordsPerLine), rowBytes);
            data = reinterpret_cast<const std::uint8_t*>(packed.data());
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc_, std::uint16_t(width),
                      std::uint16_t(rows), std::int16_t(at.x()), std::int16_t(at.y() + top), 0,
                      depth_, rowBytes * std::uint32_t(rows), data);
    }
}

void X11WindowPixels::put(const QImage& image, QPoint at) {
    // Both formats hold one 32-bit word per pixel in the same layout and pass unchanged. The local
    // image keeps the pixel data alive until put() returns.
    const QImage words =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
            ? image
            : image.convertToFormat(QImage::Format_RGB32);
    put(reinterpret_cast<const std::uint32_t*>(words.constBits()), words.width(), words.height(),
        int(words.bytesPerLine() / 4), at);
}

void X11WindowPixels::keep(const QImage& image) {
    auto* c = static_cast<xcb_connection_t*>(connection_);
    // A null image has size 0 by 0, so it frees the pixmap here and leaves nothing kept;
    // copyKept() then does nothing. An image of the same size reuses the pixmap.
    if (pixmap_ && pixmapSize_ != image.size()) {
        xcb_free_pixmap(c, pixmap_);
        pixmap_ = 0;
    }
    if (image.isNull()) return;
    if (!pixmap_) {
        pixmap_ = xcb_generate_id(c);
        xcb_create_pixmap(c, depth_, pixmap_, window_, std::uint16_t(image.width()),
                          std::uint16_t(image.height()));
        pixmapSize_ = image.size();
    }
    const QImage words = image.convertToFormat(QImage::Format_RGB32);
    // Goes through putInto() because putShared() draws only into the window.
    putInto(pixmap_, reinterpret_cast<const std::uint32_t*>(words.constBits()), words.width(),
            words.height(), int(words.bytesPerLine() / 4), QPoint(0, 0));
}

void X11WindowPixels::copyKept(const QRect& source, QPoint at) {
    if (!pixmap_ || source.isEmpty()) return;
    auto* c = static_cast<xcb_connection_t*>(connection_);
    // The copy happens inside the server, so redrawing a kept area sends no pixels again.
    xcb_copy_area(c, pixmap_, window_, gc_, std::int16_t(source.x()), std::int16_t(source.y()),
                  std::int16_t(at.x()), std::int16_t(at.y()), std::uint16_t(source.width()),
                  std::uint16_t(source.height()));
}

namespace {
// One pointer is enough for all objects, as they draw over the application's single connection.
xcb_connection_t* unsent = nullptr; // drawing left for sendPending (UI thread only)
} // namespace

void X11WindowPixels::flush(Send when) {
    auto* c = static_cast<xcb_connection_t*>(connection_);
    if (when == Send::Later) {
        unsent = c;
        return;
    }
    // This sends whatever the connection has buffered, drawing postponed by other objects
    // included, so the note for sendPending() is cleared.
    xcb_flush(c);
    if (unsent == c) unsent = nullptr;
}

void X11WindowPixels::sendPending() {
    if (!unsent) return;
    xcb_flush(unsent);
    unsent = nullptr;
}

} // namespace velmora::ui
