/*
 * Gives a GL context its own off-screen framebuffer, reads the picture back into a Surface and
 * chooses which kind of context to open. create makes the context current and then builds the
 * framebuffer through resize; bind and readPixels rely on the names and size resize stored.
 * makeGlContext yields a context not yet created, and openGlContext creates it or falls back to
 * EGL.
 */
#include "vis/plugins/GlContext.h"

#include "vis/plugins/EglContext.h"

// Has to come before the GL headers, which declare the framebuffer functions only when it is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace velmora::vis::plugins {

bool GlContext::create(int width, int height, GlProfile profile, std::string* error) {
    if (!makeCurrent(profile, error)) return false;
    if (!resize(width, height)) {
        if (error) *error = "no framebuffer of that size";
        return false;
    }
    return true;
}

// Needs the context to be current. Zeroing the names makes a second call do nothing, so resize and
// a destructor can both call it.
void GlContext::freeFramebuffer() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    framebuffer_ = colour_ = depth_ = 0;
}

// Sizes below 1 are raised, so 0 x 0 gives a 1 x 1 framebuffer. All three objects are made anew,
// so the old picture is lost and the framebuffer's name may change.
bool GlContext::resize(int width, int height) {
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
    // A size the driver refuses leaves a renderbuffer without storage, which shows up here as an
    // incomplete framebuffer.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GlContext::bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

void GlContext::readPixels(Surface& target) {
    // Resized only on a difference, so target's data pointer otherwise stays valid.
    if (target.width() != width_ || target.height() != height_) target.resize(width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Drawing code may have changed the pack state; these values give rows without padding, as
    // Surface stores them.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // BGRA bytes are 0xAARRGGBB words on a little-endian machine; GL's rows
    // run bottom up, the surface's top down.
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, target.data());
    // Stopping at half the height swaps each pair once: with 5 rows, 0 and 4 then 1 and 3 change
    // places and row 2 stays.
    for (int y = 0; y < height_ / 2; ++y)
        std::swap_ranges(target.row(y), target.row(y) + width_, target.row(height_ - 1 - y));
    const std::size_t count = std::size_t(width_) * std::size_t(height_);
    std::uint32_t* pixels = target.data();
    // Drawing can leave any alpha behind, so it is forced to full: 0x00102030 becomes 0xFF102030.
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] |= 0xFF000000u;
}

namespace {

std::mutex gMakerLock;
GlContextMaker gMaker;
std::atomic<bool> gFallbackTold{false};

} // namespace

void setGlContextMaker(GlContextMaker maker) {
    const std::lock_guard guard(gMakerLock);
    gMaker = std::move(maker);
}

bool hasGlContextMaker() {
    const std::lock_guard guard(gMakerLock);
    return bool(gMaker);
}

std::unique_ptr<GlContext> makeGlContext() {
    {
        // The maker runs with the lock held, so it must not call setGlContextMaker or
        // hasGlContextMaker, which would wait for the same lock.
        const std::lock_guard guard(gMakerLock);
        if (gMaker)
            if (std::unique_ptr<GlContext> context = gMaker()) return context;
    }
    return std::make_unique<EglContext>();
}

std::unique_ptr<GlContext> openGlContext(std::unique_ptr<GlContext> preferred, int width,
                                         int height, GlProfile profile, std::string* error) {
    if (!preferred) preferred = std::make_unique<EglContext>();
    std::string why;
    if (preferred->create(width, height, profile, &why)) return preferred;
    // A context that was already EGL is not tried a second time.
    if (dynamic_cast<EglContext*>(preferred.get())) {
        if (error) *error = why;
        return nullptr;
    }
    // The preferred kind's objects go before EGL's context is made current.
    const std::string kind = preferred->kindName();
    preferred.reset();
    auto egl = std::make_unique<EglContext>();
    std::string eglWhy;
    if (!egl->create(width, height, profile, &eglWhy)) {
        // When both kinds fail, the caller gets EGL's reason only.
        if (error) *error = eglWhy;
        return nullptr;
    }
    // Said once: every later plug-in would fail the same way.
    if (!gFallbackTold.exchange(true))
        std::fprintf(stderr, "velmora: the visualisation plug-in draws with EGL: %s's OpenGL: %s\n",
                     kind.c_str(), why.c_str());
    return egl;
}

// A registered maker counts without being tried, so opening a context can still fail after true.
bool glContextsAvailable() {
    return hasGlContextMaker() || EglContext::available();
}

} // namespace velmora::vis::plugins
