#pragma once
// An OpenGL context of its own without any window: EGL on Mesa's
// surfaceless platform (software GL with llvmpipe where there is no GPU),
// drawing into a framebuffer object of the frame's size whose pixels are read
// back as 0xAARRGGBB rows, top row first.
//
// Threads: made, made current, used and destroyed on one thread.

#include "vis/Surface.h"

#include <string>

namespace velmora::vis::plugins {

class EglContext {
public:
    EglContext() = default;
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Makes a desktop GL 3.3 core context current on this thread with a
    // framebuffer of width x height bound. False with a reason otherwise.
    bool create(int width, int height, std::string* error);
    // A framebuffer of the new size (its content is lost).
    bool resize(int width, int height);
    // Binds the framebuffer (plug-ins may bind others while they draw).
    void bind();
    // Reads the framebuffer into target (resized to it) with full alpha.
    void readPixels(Surface& target);
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void freeFramebuffer();

    void* display_ = nullptr; // EGLDisplay
    void* context_ = nullptr; // EGLContext
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    unsigned depth_ = 0;
    int width_ = 0;
    int height_ = 0;
};

} // namespace velmora::vis::plugins
