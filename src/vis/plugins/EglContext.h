#pragma once
// An OpenGL context of its own without any window or Qt: EGL on Mesa's
// surfaceless platform (software GL with llvmpipe where there is no GPU).
//
// Threads: made, created, used and destroyed on one thread.

#include "vis/plugins/GlContext.h"

namespace velmora::vis::plugins {

class EglContext : public GlContext {
public:
    EglContext() = default;
    ~EglContext() override;

    const char* kindName() const override { return "EGL"; }
    // Whether the surfaceless display starts and offers desktop OpenGL
    // (found once for the process).
    static bool available();

protected:
    bool makeCurrent(GlProfile profile, std::string* error) override;

private:
    void* display_ = nullptr; // EGLDisplay
    void* context_ = nullptr; // EGLContext
};

} // namespace velmora::vis::plugins
