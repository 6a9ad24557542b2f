/*
 * Provides OpenGL contexts through Qt, with the work split between two threads. The constructor
 * makes the offscreen surface on the GUI thread, and makeCurrent() later creates the context on
 * the thread that calls it. qtOpenGlAvailable() tries out a 3.3 core context once, and
 * installQtGlContexts() registers a maker that returns null where that trial failed.
 */
#include "vis/plugins/QtGlContext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace velmora::vis::plugins {

namespace {

std::atomic<int> gLiveSurfaces{0};
std::atomic<int> gLiveContexts{0};

// The surface's format: 8-bit colour. Depth and stencil belong to the
// framebuffer object, which is what the plug-ins draw into.
QSurfaceFormat surfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    return format;
}

QSurfaceFormat contextFormat(GlProfile profile) {
    QSurfaceFormat format = surfaceFormat();
    if (profile == GlProfile::Core33) {
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
    } else {
        // No version is requested here, so the format's default stands.
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
    }
    return format;
}

class CountedSurface : public QOffscreenSurface {
public:
    CountedSurface() { gLiveSurfaces.fetch_add(1); }
    ~CountedSurface() override { gLiveSurfaces.fetch_sub(1); }
};

bool onGuiThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

QtGlContext::QtGlContext() {
    // Qt wants offscreen surfaces created on the GUI thread of a QGuiApplication. Anywhere else
    // none is made, and makeCurrent() then fails with "no offscreen surface".
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !onGuiThread()) return;
    surface_ = new CountedSurface;
    surface_->setFormat(surfaceFormat());
    surface_->create();
}

QtGlContext::~QtGlContext() {
    if (context_) {
        // GL objects can be freed only while their context is current on this thread, so the
        // framebuffer goes before doneCurrent() and the delete.
        if (QOpenGLContext::currentContext() == context_) {
            freeFramebuffer();
            context_->doneCurrent();
        }
        delete context_;
        gLiveContexts.fetch_sub(1);
    }
    if (!surface_) return;
    // The surface belongs to the GUI thread: from the render thread its
    // deletion is posted to the GUI thread's event loop.
    if (QThread::currentThread() == surface_->thread())
        delete surface_;
    else
        surface_->deleteLater();
}

int QtGlContext::liveSurfaces() {
    return gLiveSurfaces.load();
}

int QtGlContext::liveContexts() {
    return gLiveContexts.load();
}

bool QtGlContext::makeCurrent(GlProfile profile, std::string* error) {
    if (!surface_ || !surface_->isValid()) {
        if (error) *error = "no offscreen surface";
        return false;
    }
    context_ = new QOpenGLContext;
    // Counted before create() is tried: a failure below leaves context_ set, and the destructor
    // both deletes it and lowers the count.
    gLiveContexts.fetch_add(1);
    context_->setFormat(contextFormat(profile));
    if (!context_->create()) {
        if (error) *error = "no OpenGL context";
        return false;
    }
    // create() can succeed with another format than the one requested, so the result is checked.
    // Versions compare major number first: 4.1 core passes, while 3.1 or a 3.3 compatibility
    // context is refused.
    const QSurfaceFormat made = context_->format();
    if (profile == GlProfile::Core33 &&
        (made.version() < qMakePair(3, 3) || made.profile() != QSurfaceFormat::CoreProfile)) {
        if (error) *error = "no OpenGL 3.3 core context";
        return false;
    }
    if (!context_->makeCurrent(surface_)) {
        if (error) *error = "the OpenGL context cannot be made current";
        return false;
    }
    return true;
}

bool qtOpenGlAvailable() {
    // Asked elsewhere than on the GUI thread, the answer is no (and not kept).
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !onGuiThread())
        return false;
    // The initialiser runs once, so the answer is kept for the life of the process and the message
    // below is printed at most once.
    static const bool available = [] {
        // Qt's own answer first: platforms without GL (offscreen) end here,
        // silently, as do those whose GL must stay on the GUI thread.
        if (!QOpenGLContext::supportsThreadedOpenGL()) return false;
        QOffscreenSurface surface;
        surface.setFormat(surfaceFormat());
        surface.create();
        QOpenGLContext context;
        context.setFormat(contextFormat(GlProfile::Core33));
        // The order counts: the format tells what was really made only after create(), and an
        // invalid surface ends the test before a context is created.
        const bool works = surface.isValid() && context.create() &&
                           context.format().version() >= qMakePair(3, 3) &&
                           context.makeCurrent(&surface);
        if (works) {
            context.doneCurrent();
        } else {
            std::fprintf(stderr,
                         "velmora: Qt's %s platform made no OpenGL 3.3 context; visualisation "
                         "plug-ins draw with EGL\n",
                         qPrintable(QGuiApplication::platformName()));
        }
        return works;
    }();
    return available;
}

void installQtGlContexts() {
    // The trial runs when the maker is first called on the GUI thread, not at installation.
    setGlContextMaker([]() -> std::unique_ptr<GlContext> {
        if (!onGuiThread() || !qtOpenGlAvailable()) return nullptr;
        return std::make_unique<QtGlContext>();
    });
}

} // namespace velmora::vis::plugins
