#include "app/Startup.h"

#include <cstdlib>

int main(int argc, char** argv) {
    // Qt's X11 backing store sends window contents through MIT-SHM by
    // default, and before it paints over an area it flushed in the frame
    // before it waits for the X server to have read that area (a round trip
    // per frame). The player's moving parts (the title, the visual) are a few
    // small rectangles 30 times a second, for which the wait costs more than
    // sending the pixels over the socket. Large windows stay safe without
    // shared memory: Qt splits an image into requests below the server's
    // maximum request length (a full repaint of a maximised window is a few
    // megabytes, sent only on resize or expose); remote displays never used
    // shared memory anyway. A value the user set is kept.
    setenv("QT_XCB_NO_MITSHM", "1", 0);
    return velmora::app::runVelmora(argc, argv);
}
