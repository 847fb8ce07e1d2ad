/*
 * Puts a renderer and a scene drawer on top of either a window or an offscreen target, so callers
 * draw and present the same way on both. Both ways of opening fill in the context and let finish
 * build the rest; the window path then adds an event pump, and the calls that need a window or
 * pump check for it first. The free function at the end skips all this but shares the same look
 * settings.
 */
#include "app/SceneView.h"

#include "app/FeedbackView.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/WindowContext.h"

namespace burrow {

// Members are destroyed in reverse order, so the pump and drawer go first and the context last.
// Keep that order: the renderer is created from the context and the drawer from the renderer.
struct SceneView::Impl {
    std::unique_ptr<engine::GpuContext> context;
    // Borrowed: the same object that context owns, kept for the window-only calls. Null offscreen.
    engine::WindowContext* window = nullptr;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::SceneRenderer> drawer;
    std::unique_ptr<engine::EventPump> pump;
};

SceneView::SceneView(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
SceneView::~SceneView() = default;

namespace {
// The game's look around the board: the dig site sits in a meadow.
void configureView(engine::SceneRenderer& view) {
    view.Background = {0.42f, 0.60f, 0.33f, 1};
    // Instance is read each time the contributor runs, so the view may be configured before a
    // FeedbackView exists.
    view.Contributors.push_back([](const engine::Scene&, engine::DrawList& out) {
        if (FeedbackView::Instance) FeedbackView::Instance->Contribute(out);
    });
}

// Needs impl->context already set. On failure impl dies here and takes its context with it.
engine::Result<std::unique_ptr<SceneView::Impl>> finish(std::unique_ptr<SceneView::Impl> impl) {
    auto renderer = engine::Renderer::Create(*impl->context);
    if (!renderer) return engine::Result<std::unique_ptr<SceneView::Impl>>::Fail(renderer.Error());
    impl->renderer = std::move(renderer.Value());
    impl->drawer = std::make_unique<engine::SceneRenderer>(*impl->renderer);
    configureView(*impl->drawer);
    return impl;
}
}  // namespace

engine::Result<std::unique_ptr<SceneView>> SceneView::OpenWindow(int width, int height, bool editor) {
    engine::WindowOptions options;
    // The editor's panels sit beside the portrait game: it takes the screen.
    options.Width = editor ? width + 1120 : width;
    options.Height = height;
    options.FillScreen = editor;
    if (editor) options.Title = "Burrow Brawl - editor";
    auto window = engine::WindowContext::Create(options);
    if (!window) return engine::Result<std::unique_ptr<SceneView>>::Fail(window.Error());
    auto impl = std::make_unique<Impl>();
    // The raw pointer must be taken before the next line moves ownership away.
    impl->window = window.Value().get();
    impl->context = std::move(window.Value());
    auto done = finish(std::move(impl));
    if (!done) return engine::Result<std::unique_ptr<SceneView>>::Fail(done.Error());
    auto view = std::unique_ptr<SceneView>(new SceneView(std::move(done.Value())));
    view->impl->pump = std::make_unique<engine::EventPump>(view->impl->window->NativeWindow());
    // The view's address stays put when its unique_ptr is returned, so the captured pointer holds.
    // OnAppEvent is looked up per event, so the caller can set it after opening.
    view->impl->pump->OnAppEvent = [v = view.get()](engine::AppEvent e) {
        if (v->OnAppEvent) v->OnAppEvent(e);
    };
    // Input takes the size of the drawable, which can differ from the size asked for.
    auto size = view->impl->context->DrawableSize();
    engine::Input::SetScreenSize(size.Width, size.Height);
    return view;
}

engine::Result<std::unique_ptr<SceneView>> SceneView::OpenOffscreen(int width, int height) {
    engine::OffscreenOptions options;
    options.Width = width;
    options.Height = height;
    auto target = engine::OffscreenContext::Create(options);
    if (!target) return engine::Result<std::unique_ptr<SceneView>>::Fail(target.Error());
    auto impl = std::make_unique<Impl>();
    impl->context = std::move(target.Value());
    auto done = finish(std::move(impl));
    if (!done) return engine::Result<std::unique_ptr<SceneView>>::Fail(done.Error());
    return std::unique_ptr<SceneView>(new SceneView(std::move(done.Value())));
}

void SceneView::PollEvents() {
    if (impl->pump) impl->pump->Poll();
}

void SceneView::WaitForEvents(int timeoutMs) {
    // Without a pump this returns at once instead of sleeping.
    if (impl->pump) engine::EventPump::Wait(timeoutMs);
}

void SceneView::Draw(engine::Scene& scene) { impl->drawer->Draw(scene); }

void SceneView::Present() {
    impl->context->Present();
    ++presented;
}

int SceneView::RefreshRate() const { return impl->window ? impl->window->RefreshRate() : 0; }

bool SceneView::OutOfSight() const { return impl->window && impl->window->OutOfSight(); }

engine::Status SceneView::Screenshot(const std::string& path) { return impl->renderer->Screenshot(path); }

SDL_Window* SceneView::NativeWindow() const { return impl->window ? impl->window->NativeWindow() : nullptr; }
engine::SceneRenderer& SceneView::Drawer() { return *impl->drawer; }
engine::Renderer& SceneView::GetRenderer() { return *impl->renderer; }
engine::EventPump* SceneView::Events() { return impl->pump.get(); }

engine::Status RenderScreenshot(engine::Scene& scene, int width, int height, const std::string& path) {
    return engine::SceneRenderer::Screenshot(scene, width, height, path, configureView);
}

}  // namespace burrow
