/*
 * Makes OpenGL contexts that are current without a surface, all on one display shared by the
 * process. available and makeCurrent both go through sharedDisplay and chooseConfig, so they judge
 * the machine by the same display and configuration. makeCurrent stores the handles that the
 * destructor later releases.
 */
#include "vis/plugins/EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

namespace velmora::vis::plugins {

namespace {

// The one surfaceless display of the process. It is initialised once and
// never terminated: terminating it would end every other thread's context.
EGLDisplay sharedDisplay(std::string* error) {
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string reason;
    // A failed attempt also counts as done: it is not repeated, and each later call reports the
    // stored reason. Threads arriving meanwhile wait, so display and reason can be read afterwards
    // without a lock.
    std::call_once(once, [] {
        // This is an extension function, so its address is asked for at run time and may be null.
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
        // Set only after initialisation succeeded, so EGL_NO_DISPLAY stands for every kind of
        // failure.
        display = d;
    });
    if (display == EGL_NO_DISPLAY && error) *error = reason;
    return display;
}

// Pairs of attribute and value, ended by EGL_NONE; the sizes are minimums. No depth is asked for
// because drawing goes to the framebuffer object that GlContext makes with its own depth buffer.
constexpr EGLint kConfigAttributes[] = {EGL_SURFACE_TYPE,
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

// eglChooseConfig can succeed with no match at all, so the count is checked too.
bool chooseConfig(EGLDisplay display, EGLConfig* config) {
    EGLint found = 0;
    return eglChooseConfig(display, kConfigAttributes, config, 1, &found) && found >= 1;
}

} // namespace

// No context is made here, so makeCurrent can still fail after a true result, for instance when
// the driver lacks the profile.
bool EglContext::available() {
    static const bool found = [] {
        EGLDisplay display = sharedDisplay(nullptr);
        EGLConfig config = nullptr;
        return display != EGL_NO_DISPLAY && chooseConfig(display, &config);
    }();
    return found;
}

EglContext::~EglContext() {
    if (!context_) return;
    auto display = EGLDisplay(display_);
    // GL objects can be deleted only while their context is current. It has to happen here, since
    // the context no longer exists when the base class destructor runs.
    if (eglGetCurrentContext() == EGLContext(context_)) {
        freeFramebuffer();
        // A context that is still current would only be marked for deletion by eglDestroyContext,
        // so it is let go first.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, EGLContext(context_));
    // This also resets the API bound to the thread, which is why makeCurrent binds it each time.
    eglReleaseThread();
}

bool EglContext::makeCurrent(GlProfile profile, std::string* error) {
    EGLDisplay display = sharedDisplay(error);
    if (display == EGL_NO_DISPLAY) return false;
    EGLConfig config = nullptr;
    // The bound API belongs to the thread and decides what eglCreateContext makes; without this
    // call it would be OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API) || !chooseConfig(display, &config)) {
        if (error) *error = "EGL offers no desktop OpenGL configuration";
        return false;
    }
    const EGLint core[] = {EGL_CONTEXT_MAJOR_VERSION,
                           3,
                           EGL_CONTEXT_MINOR_VERSION,
                           3,
                           EGL_CONTEXT_OPENGL_PROFILE_MASK,
                           EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                           EGL_NONE};
    // No version is named, so the driver picks the one it offers.
    const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT,
                                          profile == GlProfile::Core33 ? core : compatibility);
    if (context == EGL_NO_CONTEXT) {
        if (error)
            *error = profile == GlProfile::Core33 ? "no OpenGL 3.3 context could be made"
                                                  : "no OpenGL compatibility context could be made";
        return false;
    }
    // Stored before the context is made current, so that the destructor releases it even if that
    // step fails.
    display_ = display;
    context_ = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        if (error) *error = "the OpenGL context cannot be used without a surface";
        return false;
    }
    return true;
}

} // namespace velmora::vis::plugins
