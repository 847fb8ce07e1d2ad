/*
 * Renders with OpenGL ES 3 without a window: it opens an EGL display, makes a context current with
 * no surface, and draws into framebuffer objects instead. There is a single-sample framebuffer
 * and, when samples are requested, a multisampled one that takes the drawing. BindTarget starts a
 * frame, Present resolves the multisampled colour into the plain framebuffer, and ReadPixels reads
 * it from there. The resolved flag links these steps: BindTarget resets it, so drawing done after
 * Present without another BindTarget is not resolved.
 */
#include "engine/render/OffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <string>

namespace engine {

namespace {

std::string eglErrorText(EGLint code) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "EGL error 0x%04X", unsigned(code));
    return buf;
}

// Matches whole names in a space-separated list, since a plain substring search would also accept
// a longer name that merely starts with the wanted one. A null list counts as having no
// extensions.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
    return false;
}

// Tries Mesa's surfaceless platform first (no X, no DRM node needed), then the
// first EGL device, then whatever the default display is.
EGLDisplay openDisplay(std::string& tried) {
    // Client extensions are queried without a display. Where EGL does not support that the result
    // is null, both platform attempts are skipped and the default display is still tried.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLint major = 0, minor = 0;
    if (getPlatformDisplay && hasExtension(client, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) return d;
        // Each failed attempt adds its reason here, so that Create can report the whole chain if
        // no display opens.
        tried += "surfaceless (" + eglErrorText(eglGetError()) + ") ";
    }
    auto queryDevices = (PFNEGLQUERYDEVICESEXTPROC)eglGetProcAddress("eglQueryDevicesEXT");
    if (getPlatformDisplay && queryDevices && hasExtension(client, "EGL_EXT_platform_device")) {
        // At most eight devices are considered, and the first one that initialises wins.
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (queryDevices(8, devices, &count))
            for (EGLint i = 0; i < count; ++i) {
                EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) return d;
            }
        tried += "device (" + std::to_string(count) + " found) ";
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) return d;
    tried += "default (" + eglErrorText(eglGetError()) + ")";
    return EGL_NO_DISPLAY;
}

}  // namespace

Result<std::unique_ptr<OffscreenContext>> OffscreenContext::Create(const OffscreenOptions& options) {
    if (options.Width < 1 || options.Height < 1 || options.Width > 8192 || options.Height > 8192)
        return GpuError{"offscreen target size " + std::to_string(options.Width) + "x" +
                        std::to_string(options.Height) + " is out of range (1..8192)"};
    std::string tried;
    EGLDisplay display = openDisplay(tried);
    if (display == EGL_NO_DISPLAY) return GpuError{"no EGL display: tried " + tried};
    // From here on every early return destroys ctx, so the destructor has to cope with a partly
    // built object.
    std::unique_ptr<OffscreenContext> ctx(new OffscreenContext());
    ctx->display = display;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return GpuError{"no OpenGL ES on the EGL display"};
    const char* ext = eglQueryString(display, EGL_EXTENSIONS);
    if (!hasExtension(ext, "EGL_KHR_surfaceless_context"))
        return GpuError{"the EGL display cannot make a context current without a surface"};

    // EGL_SURFACE_TYPE is 0 because its default asks for window support, which could rule out
    // every config on a display that has no windows.
    EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) {
        // A context can still be created without a config if the display supports that, so a
        // missing config is an error only when this extension is absent too.
        if (!hasExtension(ext, "EGL_KHR_no_config_context"))
            return GpuError{"no EGL config for OpenGL ES 3: " + eglErrorText(eglGetError())};
        config = EGL_NO_CONFIG_KHR;
    }
    EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) return GpuError{"no OpenGL ES 3.0 context: " + eglErrorText(eglGetError())};
    // Stored before the next step that can fail, so that the destructor releases the context on
    // error.
    ctx->context = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return GpuError{"cannot make the OpenGL ES context current: " + eglErrorText(eglGetError())};

    ctx->size = {options.Width, options.Height};
    ctx->samples = options.Samples;
    if (auto r = ctx->makeFramebuffers(); !r) return GpuError{r.Error()};
    return ctx;
}

OffscreenContext::~OffscreenContext() {
    if (context) {
        // GL object names belong to a context, so this one must be current before its framebuffers
        // are deleted. It is then released, because EGL postpones destroying a context that is
        // still current.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
        freeFramebuffers();
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
    }
    // The display stays initialised: EGL displays are shared per process, and
    // terminating it would pull the rug from another live context.
}

Status OffscreenContext::makeFramebuffers() {
    // Builds one framebuffer with colour and depth-stencil storage; s is the sample count, 0
    // meaning plain. Names are written straight into the members, so even an incomplete
    // framebuffer is later found by freeFramebuffers. Colour and depth must use the same sample
    // count, or the framebuffer is incomplete.
    auto make = [&](unsigned& fb, unsigned& col, unsigned& dep, int s) -> bool {
        glGenFramebuffers(1, &fb);
        glGenRenderbuffers(1, &col);
        glGenRenderbuffers(1, &dep);
        glBindRenderbuffer(GL_RENDERBUFFER, col);
        if (s > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, size.Width, size.Height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.Width, size.Height);
        glBindRenderbuffer(GL_RENDERBUFFER, dep);
        if (s > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH24_STENCIL8, size.Width, size.Height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.Width, size.Height);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, col);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, dep);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    // The plain framebuffer is needed even with multisampling, as the destination of the resolve
    // and the source for ReadPixels.
    if (!make(fbo, colour, depth, 0))
        return GpuError{"offscreen framebuffer " + std::to_string(size.Width) + "x" + std::to_string(size.Height) +
                        " is incomplete"};
    if (samples > 0 && !make(msFbo, msColour, msDepth, samples))
        return GpuError{"multisampled offscreen framebuffer (" + std::to_string(samples) + " samples) is incomplete"};
    BindTarget();
    return {};
}

void OffscreenContext::freeFramebuffers() {
    unsigned fbs[] = {fbo, msFbo};
    unsigned rbs[] = {colour, depth, msColour, msDepth};
    for (unsigned f : fbs)
        if (f) glDeleteFramebuffers(1, &f);
    for (unsigned r : rbs)
        if (r) glDeleteRenderbuffers(1, &r);
    // Zeroed names make a second call do nothing, and a zero msFbo tells BindTarget and Present
    // that there is no multisampled target.
    fbo = colour = depth = msFbo = msColour = msDepth = 0;
}

// The size is checked before anything is freed, so a rejected size leaves the current target
// usable. Otherwise the old contents are lost, and the sample count carries over to the new
// target.
Status OffscreenContext::Resize(int width, int height) {
    if (width < 1 || height < 1 || width > 8192 || height > 8192)
        return GpuError{"offscreen target size " + std::to_string(width) + "x" + std::to_string(height) +
                        " is out of range (1..8192)"};
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    freeFramebuffers();
    size = {width, height};
    return makeFramebuffers();
}

void OffscreenContext::BindTarget() {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo ? msFbo : fbo);
    glViewport(0, 0, size.Width, size.Height);
    // Without a multisampled target there is nothing to resolve, so the flag starts out true.
    resolved = msFbo == 0;
}

// Works on whichever context is current, unlike BindTarget, which selects its own. A second call
// in the same frame skips the blit and only flushes.
void OffscreenContext::Present() {
    if (msFbo && !resolved) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        // A multisample resolve needs matching source and destination rectangles, so no scaling is
        // possible here. Only colour is copied; depth stays in the multisampled buffer.
        glBlitFramebuffer(0, 0, size.Width, size.Height, 0, 0, size.Width, size.Height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
        resolved = true;
    }
    glFlush();
}

Image OffscreenContext::ReadPixels() {
    Present();
    // Pixels cannot be read directly from a multisampled framebuffer, so the read goes to the
    // plain one that Present has just filled.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    Image img = ReadBoundPixels(size);
    // Binding GL_FRAMEBUFFER restores both the read and draw bindings to the drawing target.
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo ? msFbo : fbo);
    return img;
}

}  // namespace engine
