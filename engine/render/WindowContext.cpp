/*
 * Opens an SDL window with an OpenGL ES 3.0 context and serves its back buffer as a render target.
 * Create sets things up in steps, and each failure undoes the earlier ones before returning its
 * reason, so an object exists only once it has both a window and a context; the destructor then
 * releases them. For a frame, BindTarget comes before drawing and Present after it. ReadPixels
 * belongs between drawing and Present, since a swap leaves the back buffer's contents undefined.
 */
#include "engine/render/WindowContext.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

namespace engine {

Result<std::unique_ptr<WindowContext>> WindowContext::Create(const WindowOptions& options) {
    if (options.Width < 1 || options.Height < 1 || options.Width > 16384 || options.Height > 16384)
        return GpuError{"window size " + std::to_string(options.Width) + "x" + std::to_string(options.Height) +
                        " is out of range (1..16384)"};
    // The app owns event handling; video is the only subsystem the window needs.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return GpuError{std::string("no display: ") + SDL_GetError()};
    // SDL counts subsystem starts, so from here on each failing exit pairs the successful init
    // with one quit; on success the destructor does it.
    if (SDL_GetNumVideoDisplays() < 1) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return GpuError{"no display: no video display found"};
    }
    // Without X11 or Wayland SDL falls back to drivers that show nothing; a window
    // there would play unseen, so only accept them when asked for by name.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // The names must match exactly: "dummy" with SDL_VIDEODRIVER unset is refused, while
    // SDL_VIDEODRIVER=dummy lets it through.
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(requested && driver == requested)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return GpuError{"no display: no X11 or Wayland display (SDL found only its " + driver + " driver)"};
    }
    // SDL picks the window's pixel format when it creates the window, so these attributes have to
    // be set before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, options.Samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, options.Samples > 0 ? options.Samples : 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.Resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

    // A tall portrait window may not fit a landscape desktop: shrink it keeping
    // the aspect, so that the whole playfield stays visible.
    int w = options.Width, h = options.Height;
    int x = int(SDL_WINDOWPOS_CENTERED), y = int(SDL_WINDOWPOS_CENTERED);
    SDL_Rect usable;
    bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    if (known && h > usable.h) {
        // The width is worked out while h still holds the requested height. A 720 x 1280 window on
        // a display with 1000 usable points becomes 562 x 1000 (562.5 cut down). The floor of 1
        // keeps a very narrow window from reaching zero width.
        w = std::max(1, int(float(w) * float(usable.h) / float(h)));
        h = usable.h;
    }
    SDL_Window* window = SDL_CreateWindow(options.Title.c_str(), x, y, w, h, flags);
    if (!window && options.Samples > 0) {
        // Some drivers offer no multisampled visual; a plain one still plays.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        window = SDL_CreateWindow(options.Title.c_str(), x, y, w, h, flags);
    }
    if (window && options.FillScreen) {
        // Cover the display the window came up on, whichever it is.
        int display = SDL_GetWindowDisplayIndex(window);
        // The display is known only once the window exists, hence the move and resize after
        // creation. If its bounds can't be read, the window keeps the size it was created with.
        SDL_Rect on;
        if (display >= 0 && SDL_GetDisplayUsableBounds(display, &on) == 0 && on.w > 0 && on.h > 0) {
            SDL_SetWindowPosition(window, on.x, on.y);
            SDL_SetWindowSize(window, on.w, on.h);
        }
    }
    if (!window) {
        // The message is copied first because later SDL calls may replace it.
        std::string err = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return GpuError{"cannot open a window: " + err};
    }
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        std::string err = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return GpuError{"no OpenGL ES 3.0 context for the window: " + err};
    }
    // The swap interval applies to the current context, so the context is made current first.
    SDL_GL_MakeCurrent(window, gl);
    SDL_GL_SetSwapInterval(options.VSync ? 1 : 0);
    std::unique_ptr<WindowContext> ctx(new WindowContext());
    ctx->window = window;
    ctx->glContext = gl;
    return ctx;
}

// Goes in reverse order of creation: the context before the window it was made for, and the video
// subsystem last.
WindowContext::~WindowContext() {
    if (glContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext));
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

PixelSize WindowContext::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return {w, h};
}

// Asks for the window's own display mode first, then for the current mode of the display it is on.
// SDL reports a rate of 0 when it doesn't know it, so that counts as no answer in both steps.
int WindowContext::RefreshRate() const {
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 0;
}

bool WindowContext::OutOfSight() const {
    return (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

PixelSize WindowContext::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return {w, h};
}

// The viewport is in drawable pixels, not screen points, and is read anew at each bind, so a
// resized window or one moved to a display of another density is drawn at its full size.
void WindowContext::BindTarget() {
    SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(glContext));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    PixelSize s = DrawableSize();
    glViewport(0, 0, s.Width, s.Height);
}

void WindowContext::Present() { SDL_GL_SwapWindow(window); }

Image WindowContext::ReadPixels() {
    // Errors left by earlier GL calls are drained first; otherwise the check after the read would
    // blame it for them and take the slower path.
    PixelSize size = DrawableSize();
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Image img = ReadBoundPixels(size);
    if (glGetError() == GL_NO_ERROR) return img;
    // Some drivers refuse to read a multisampled back buffer: resolve it into a
    // single-sampled copy of a matching format first.
    for (GLenum format : {GL_RGBA8, GL_RGB8}) {
        // A multisample resolve needs matching colour formats and equal rectangles, and the back
        // buffer may or may not have alpha, so RGBA8 is tried and then RGB8. A mismatch shows up
        // as a GL error from the blit.
        GLuint fbo = 0, colour = 0;
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, format, size.Width, size.Height);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, size.Width, size.Height, 0, 0, size.Width, size.Height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        bool ok = glGetError() == GL_NO_ERROR;
        if (ok) {
            // The read now comes from the single-sampled copy instead of the window.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            img = ReadBoundPixels(size);
        }
        // Binds the window's framebuffer again before the temporary objects go, on success and
        // failure alike, so the next format starts from the same state.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &colour);
        if (ok) break;
    }
    // If neither format could be resolved, this is still the image from the first, refused read.
    return img;
}

}  // namespace engine
