#include "vis/plugins/EglContext.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <mutex>

namespace velmora::vis::plugins {

namespace {

// The one surfaceless display of the process. It is initialised once and
// never terminated: terminating it would end every other thread's context.
EGLDisplay sharedDisplay(std::string* error) {
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string reason;
    std::call_once(once, [] {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            reason = "EGL has no platform displays";
            return;
        }
        EGLDisplay d =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
            reason = "no surfaceless EGL display (Mesa's EGL is needed)";
            return;
        }
        display = d;
    });
    if (display == EGL_NO_DISPLAY && error) *error = reason;
    return display;
}

} // namespace

EglContext::~EglContext() {
    if (!context_) return;
    auto display = EGLDisplay(display_);
    if (eglGetCurrentContext() == EGLContext(context_)) {
        freeFramebuffer();
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, EGLContext(context_));
    eglReleaseThread();
}

bool EglContext::create(int width, int height, std::string* error) {
    EGLDisplay display = sharedDisplay(error);
    if (display == EGL_NO_DISPLAY) return false;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglBindAPI(EGL_OPENGL_API) ||
        !eglChooseConfig(display, configAttributes, &config, 1, &found) || found < 1) {
        if (error) *error = "EGL offers no desktop OpenGL configuration";
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        if (error) *error = "no OpenGL 3.3 context could be made";
        return false;
    }
    display_ = display;
    context_ = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        if (error) *error = "the OpenGL context cannot be used without a surface";
        return false;
    }
    if (!resize(width, height)) {
        if (error) *error = "no framebuffer of that size";
        return false;
    }
    return true;
}

void EglContext::freeFramebuffer() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    framebuffer_ = colour_ = depth_ = 0;
}

bool EglContext::resize(int width, int height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    freeFramebuffer();
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void EglContext::bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

void EglContext::readPixels(Surface& target) {
    if (target.width() != width_ || target.height() != height_) target.resize(width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // BGRA bytes are 0xAARRGGBB words on a little-endian machine; GL's rows
    // run bottom up, the surface's top down.
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, target.data());
    for (int y = 0; y < height_ / 2; ++y)
        std::swap_ranges(target.row(y), target.row(y) + width_, target.row(height_ - 1 - y));
    const std::size_t count = std::size_t(width_) * std::size_t(height_);
    std::uint32_t* pixels = target.data();
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] |= 0xFF000000u;
}

} // namespace velmora::vis::plugins
