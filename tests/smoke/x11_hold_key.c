/* Helper of the hot-key test: another client that holds a global key.
   x11_hold_key KEYSYM MODIFIERS grabs the key on the root window with the
   modifier mask (and with NumLock/CapsLock), prints "held" once the server
   has granted it, and keeps it until killed. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: x11_hold_key KEYSYM MODIFIERS\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) return 1;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, (xcb_keysym_t)strtol(argv[1], NULL, 0));
    if (!codes || codes[0] == XCB_NO_SYMBOL) return 1;
    const uint8_t key = codes[0];
    const uint16_t mods = (uint16_t)strtol(argv[2], NULL, 0);
    const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                              XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (int i = 0; i < 4; ++i) {
        xcb_generic_error_t* e = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, root, mods | locks[i], key, XCB_GRAB_MODE_ASYNC,
                                    XCB_GRAB_MODE_ASYNC));
        if (e) {
            fprintf(stderr, "x11_hold_key: the key is taken\n");
            return 1;
        }
    }
    printf("held\n");
    fflush(stdout);
    for (;;) {
        xcb_generic_event_t* event = xcb_wait_for_event(c);
        if (!event) return 0;
        free(event);
    }
}
