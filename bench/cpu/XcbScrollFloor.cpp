// The least any X11 program costs while it moves a title 30 times a second,
// with no toolkit at all: a window of the title strip's size, a picture of
// the text kept by the X server, and each 33 ms the requests the player's own
// step sends (the ground filled around the text, one copy of the picture,
// one flush), woken by an absolute clock sleep. The CPU benchmark runs it
// beside the player and the bare Qt timer window.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    constexpr std::uint16_t kWidth = 330, kHeight = 18, kTextWidth = 160, kTextHeight = 16;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t background[] = {screen->black_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, kWidth, kHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      background);
    xcb_map_window(c, window);
    const xcb_pixmap_t text = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, text, window, kTextWidth, kTextHeight);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->white_pixel, 0};
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    xcb_flush(c);

    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    int left = 0;
    for (;;) {
        next.tv_nsec += 33'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        const int before = left;
        left = (left + 2) % kWidth;
        const xcb_rectangle_t ground[] = {
            {0, 0, kWidth, 1},
            {0, std::int16_t(kTextHeight + 1), kWidth, 1},
            {std::int16_t(before), 1, 2, kTextHeight},
        };
        xcb_poly_fill_rectangle(c, window, gc, 3, ground);
        xcb_copy_area(c, text, window, gc, 0, 0, std::int16_t(left), 1, kTextWidth, kTextHeight);
        xcb_flush(c);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            std::free(event);
        if (xcb_connection_has_error(c)) return 1;
    }
}
