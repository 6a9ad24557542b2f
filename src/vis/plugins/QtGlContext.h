#pragma once
// Qt's OpenGL for the plug-ins: a QOpenGLContext of the render thread on a
// QOffscreenSurface, drawing into the framebuffer object GlContext keeps.
// Used where Qt's platform offers OpenGL outside the GUI thread (X11 with
// GLX or EGL); elsewhere (Qt's offscreen platform) the plug-ins draw on
// EGL's surfaceless contexts.
//
// Threads: the surface is made on the GUI thread (some platforms back it by
// a window) when the context object is made there; the QOpenGLContext is
// made, made current and destroyed on the render thread. The surface is
// handed back to the GUI thread's event loop to be deleted when the context
// object goes.

#include "vis/plugins/GlContext.h"

class QOffscreenSurface;
class QOpenGLContext;

namespace velmora::vis::plugins {

class QtGlContext : public GlContext {
public:
    // On the GUI thread (with a QGuiApplication).
    QtGlContext();
    ~QtGlContext() override;

    const char* kindName() const override { return "Qt"; }

    // Objects alive in the process: offscreen surfaces not yet deleted, and
    // contexts made (for the leak checks of start and stop cycles).
    static int liveSurfaces();
    static int liveContexts();

protected:
    bool makeCurrent(GlProfile profile, std::string* error) override;

private:
    QOffscreenSurface* surface_ = nullptr;
    QOpenGLContext* context_ = nullptr;
};

// Whether Qt's platform offers OpenGL on other threads and a context can be
// made current on an offscreen surface there (found once, on the GUI
// thread; a platform that claims OpenGL but fails gets one line on standard
// error). Qt's offscreen platform without an X server has none.
bool qtOpenGlAvailable();

// Makes the plug-ins' GL contexts Qt's whenever qtOpenGlAvailable() (checked
// at the first plug-in start, not here) and the renderer is made on the GUI
// thread; EGL's otherwise. Call on the GUI thread.
void installQtGlContexts();

} // namespace velmora::vis::plugins
