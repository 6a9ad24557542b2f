#include "ui/X11WindowPixels.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace velmora::ui {

namespace {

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
    if (setup->image_byte_order != machineOrder) return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    return false;
}

} // namespace

bool X11WindowPixels::platformSupports() {
    const char* off = std::getenv("VELMORA_QT_PAINTING");
    if (off && *off && std::strcmp(off, "0") != 0) return false;
    return QGuiApplication::platformName() == QLatin1String("xcb") && x11Connection();
}

std::unique_ptr<X11WindowPixels> X11WindowPixels::attach(QWidget* widget) {
    xcb_connection_t* c = x11Connection();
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
    pixels->gc_ = xcb_generate_id(c);
    // No exposure events for copies: the copied areas are never hidden.
    const std::uint32_t values[] = {0};
    xcb_create_gc(c, pixels->gc_, window, XCB_GC_GRAPHICS_EXPOSURES, values);
    return pixels;
}

X11WindowPixels::~X11WindowPixels() {
    auto* c = static_cast<xcb_connection_t*>(connection_);
    // The connection goes with the application; after that nothing is freed.
    if (!c || x11Connection() != c) return;
    if (pixmap_) xcb_free_pixmap(c, pixmap_);
    xcb_free_gc(c, gc_);
    xcb_flush(c);
}

void X11WindowPixels::fill(const QRect& area, QRgb colour) {
    if (area.isEmpty()) return;
    auto* c = static_cast<xcb_connection_t*>(connection_);
    const std::uint32_t pixel = colour | 0xff000000u;
    if (!foregroundSet_ || foreground_ != pixel) {
        xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &pixel);
        foreground_ = pixel;
        foregroundSet_ = true;
    }
    const xcb_rectangle_t r{std::int16_t(area.x()), std::int16_t(area.y()),
                            std::uint16_t(area.width()), std::uint16_t(area.height())};
    xcb_poly_fill_rectangle(c, window_, gc_, 1, &r);
}

void X11WindowPixels::put(const std::uint32_t* pixels, int width, int height, int wordsPerLine,
                          QPoint at) {
    putInto(window_, pixels, width, height, wordsPerLine, at);
}

void X11WindowPixels::putInto(std::uint32_t drawable, const std::uint32_t* pixels, int width,
                              int height, int wordsPerLine, QPoint at) {
    if (width <= 0 || height <= 0) return;
    auto* c = static_cast<xcb_connection_t*>(connection_);
    const std::uint32_t rowBytes = std::uint32_t(width) * 4;
    const int rowsPerRequest = std::max(1, int(maxRequestBytes_ / rowBytes));
    // Rows are sent as they lie when they have no padding; otherwise packed.
    std::vector<std::uint32_t> packed;
    for (int top = 0; top < height; top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, height - top);
        const std::uint32_t* first = pixels + std::size_t(top) * std::size_t(wordsPerLine);
        const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>(first);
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
    const QImage words =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
            ? image
            : image.convertToFormat(QImage::Format_RGB32);
    put(reinterpret_cast<const std::uint32_t*>(words.constBits()), words.width(), words.height(),
        int(words.bytesPerLine() / 4), at);
}

void X11WindowPixels::keep(const QImage& image) {
    auto* c = static_cast<xcb_connection_t*>(connection_);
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
    putInto(pixmap_, reinterpret_cast<const std::uint32_t*>(words.constBits()), words.width(),
            words.height(), int(words.bytesPerLine() / 4), QPoint(0, 0));
}

void X11WindowPixels::copyKept(const QRect& source, QPoint at) {
    if (!pixmap_ || source.isEmpty()) return;
    auto* c = static_cast<xcb_connection_t*>(connection_);
    xcb_copy_area(c, pixmap_, window_, gc_, std::int16_t(source.x()), std::int16_t(source.y()),
                  std::int16_t(at.x()), std::int16_t(at.y()), std::uint16_t(source.width()),
                  std::uint16_t(source.height()));
}

namespace {
xcb_connection_t* unsent = nullptr; // drawing left for sendPending (UI thread only)
} // namespace

void X11WindowPixels::flush(Send when) {
    auto* c = static_cast<xcb_connection_t*>(connection_);
    if (when == Send::Later) {
        unsent = c;
        return;
    }
    xcb_flush(c);
    if (unsent == c) unsent = nullptr;
}

void X11WindowPixels::sendPending() {
    if (!unsent) return;
    xcb_flush(unsent);
    unsent = nullptr;
}

} // namespace velmora::ui
