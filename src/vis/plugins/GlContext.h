#pragma once
// The OpenGL context a plug-in draws with, of its render thread's own, with
// no window: drawing goes into a framebuffer object of the frame's size whose
// pixels are read back as 0xAARRGGBB rows, top row first.
//
// Two kinds make the context: Qt's (a QOpenGLContext on a QOffscreenSurface,
// QtGlContext, used where Qt's platform offers OpenGL on other threads, as
// under X11) and EGL's (EglContext, Mesa's surfaceless platform, used
// otherwise, as on Qt's offscreen platform). Both draw with the same GL
// library, so the framebuffer code is shared here.
//
// Threads: a context object is made on the owner's thread (the window's,
// where the renderer is made: Qt's surface belongs to that thread), then
// created, made current, used and destroyed on the render thread.

#include "vis/Surface.h"

#include <functional>
#include <memory>
#include <string>

namespace velmora::vis::plugins {

// The kind of GL a plug-in is written for: projectM's shaders need a 3.3
// core profile, libvisual's GL actors draw with the fixed-function calls of
// the compatibility profile.
enum class GlProfile { Core33, Compatibility };

class GlContext {
public:
    GlContext() = default;
    virtual ~GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // "Qt" or "EGL".
    virtual const char* kindName() const = 0;
    // Makes the context current on this thread with a framebuffer of width x
    // height bound. False with a reason otherwise.
    bool create(int width, int height, GlProfile profile, std::string* error);
    // A framebuffer of the new size (its content is lost).
    bool resize(int width, int height);
    // Binds the framebuffer (plug-ins may bind others while they draw).
    void bind();
    // Reads the framebuffer into target (resized to it) with full alpha.
    void readPixels(Surface& target);
    int width() const { return width_; }
    int height() const { return height_; }

protected:
    // Makes a context of the profile current on this thread.
    virtual bool makeCurrent(GlProfile profile, std::string* error) = 0;
    // Frees the framebuffer; the context must be current (subclasses call it
    // before they release their context).
    void freeFramebuffer();

private:
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    unsigned depth_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// What makes the contexts of new renderers, called on the owner's thread.
// Null (the start): EGL contexts.
using GlContextMaker = std::function<std::unique_ptr<GlContext>()>;
void setGlContextMaker(GlContextMaker maker);
bool hasGlContextMaker();
// A context for a new renderer (not yet created), on the owner's thread.
std::unique_ptr<GlContext> makeGlContext();
// On the render thread: creates `preferred`; when that fails and it is not
// EGL's, an EGL context is created instead and one line says so on standard
// error. Null with the reason when neither can be made.
std::unique_ptr<GlContext> openGlContext(std::unique_ptr<GlContext> preferred, int width,
                                         int height, GlProfile profile, std::string* error);
// Whether plug-ins can draw with GL here (a maker was set because its
// platform offers GL, or EGL's surfaceless display has a GL configuration):
// the GL plug-ins are listed only then.
bool glContextsAvailable();

} // namespace velmora::vis::plugins
