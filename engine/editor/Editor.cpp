#include "engine/editor/Editor.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "engine/content/ContentLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/editor/FieldWidgets.h"
#include "engine/editor/ImGuiGles.h"
#include "engine/input/Input.h"
#include "engine/render/DrawList.h"
#include "engine/render/SceneRenderer.h"

namespace engine {

namespace {

constexpr float kStep = 1.f / 60.f;
constexpr float kPanelWidth = 340.f;

/// Makes the editor's ImGui context current for a scope and puts back the one before.
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* c) : previous(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(c); }
    ~ContextScope() { ImGui::SetCurrentContext(previous); }

private:
    ImGuiContext* previous;
};

int indexOfType(const Component* c) {
    int k = 0;
    for (auto& other : c->gameObject()->Components()) {
        if (other.get() == c) return k;
        if (other->IsAlive() && other->Type().Name == c->Type().Name) ++k;
    }
    return k;
}

template <class F>
void walkObjects(GameObject* o, F& f) {
    if (!o->IsAlive()) return;
    f(o);
    for (auto& ch : o->Children()) walkObjects(ch.get(), f);
}

}  // namespace

Editor::Editor(Scene& s, SDL_Window* w) : ContentRoot(ContentLoader::DefaultContentRoot()), scene(s), window(w) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // panel placement is not worth a file in the working folder
    io.LogFilename = nullptr;
    // Painting near a panel must not drag the panel away.
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 4;
    style.Colors[ImGuiCol_WindowBg].w = 0.82f;
    ImGui::SetCurrentContext(previous);
}

Editor::~Editor() {
    *alive = false;
    // Closing the window does not save: say what was left, so it is no silent loss.
    if (size_t n = edits.size() + copiesEdits.size())
        Log::Warning("editor: closed with " + std::to_string(n) + " edited value" + (n == 1 ? "" : "s") + " not saved");
    if (watching) SDL_DelEventWatch(reinterpret_cast<SDL_EventFilter>(&Editor::watch), this);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    gles.reset();
    if (platformReady) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous == context ? nullptr : previous);
}

Result<std::unique_ptr<Editor>> Editor::Create(Scene& scene, SDL_Window* window, bool watchEvents) {
    using R = Result<std::unique_ptr<Editor>>;
    if (!window) return R::Fail("editor: no window");
    std::unique_ptr<Editor> e(new Editor(scene, window));
    ContextScope scope(e->context);
    if (!ImGui_ImplSDL2_InitForOpenGL(window, SDL_GL_GetCurrentContext()))
        return R::Fail("editor: the UI cannot attach to the window");
    e->platformReady = true;
    auto gles = ImGuiGles::Create();
    if (!gles) return R::Fail(gles.Error());
    e->gles = std::move(gles.Value());
    if (watchEvents) {
        SDL_AddEventWatch(reinterpret_cast<SDL_EventFilter>(&Editor::watch), e.get());
        e->watching = true;
    }
    return e;
}

std::unique_ptr<Editor> Editor::CreateHeadless(Scene& scene, Vec2 displaySize) {
    std::unique_ptr<Editor> e(new Editor(scene, nullptr));
    ContextScope scope(e->context);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {displaySize.x, displaySize.y};
    io.Fonts->Build();
    return e;
}

int Editor::watch(void* self, void* event) {
    static_cast<Editor*>(self)->HandleEvent(event);
    return 1;
}

bool Editor::HandleEvent(const void* raw) {
    const auto* e = static_cast<const SDL_Event*>(raw);
    ContextScope scope(context);
    if (platformReady) ImGui_ImplSDL2_ProcessEvent(e);
    switch (e->type) {
        case SDL_MOUSEMOTION:
            if (e->motion.which != SDL_TOUCH_MOUSEID) lastPointer = {float(e->motion.x), float(e->motion.y)};
            return false;
        case SDL_MOUSEBUTTONDOWN:
            if (e->button.which == SDL_TOUCH_MOUSEID || e->button.button != SDL_BUTTON_LEFT) return false;
            lastPointer = {float(e->button.x), float(e->button.y)};
            pressOnPanel = IsOverPanel(lastPointer);
            return pressOnPanel;
        case SDL_FINGERDOWN: {
            int w = 1, h = 1;
            if (window) SDL_GetWindowSize(window, &w, &h);
            lastPointer = {e->tfinger.x * float(w), e->tfinger.y * float(h)};
            pressOnPanel = IsOverPanel(lastPointer);
            return pressOnPanel;
        }
        // Releases always reach the game, so its pointer never sticks down.
        case SDL_MOUSEBUTTONUP:
            if (e->button.which != SDL_TOUCH_MOUSEID && e->button.button == SDL_BUTTON_LEFT) releaseSeen = true;
            return false;
        case SDL_FINGERUP:
            releaseSeen = true;
            return false;
        case SDL_KEYDOWN:
            if (ImGui::GetIO().WantCaptureKeyboard) return true;
            // Space pauses and resumes, '.' steps one frame while paused.
            if (e->key.repeat == 0 && e->key.keysym.sym == SDLK_SPACE) Paused = !Paused;
            if (e->key.keysym.sym == SDLK_PERIOD && Paused) RequestStep();
            return false;
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return ImGui::GetIO().WantCaptureKeyboard;
        default:
            return false;
    }
}

void Editor::FeedPointer(Vec2 pos, bool held) {
    ContextScope scope(context);
    ImGuiIO& io = ImGui::GetIO();
    if (held && !io.MouseDown[0]) pressOnPanel = IsOverPanel(pos);
    if (!held && io.MouseDown[0]) releaseSeen = true;
    io.MousePos = {pos.x, pos.y};
    lastPointer = pos;
    io.MouseDown[0] = held;
}

void Editor::RoutePointer() {
    if (pressOnPanel) Input::SetPointer(false, Input::PointerPosition());
    // The release ends the editor's press once this frame has been kept from the game.
    if (releaseSeen) pressOnPanel = false;
    releaseSeen = false;
}

bool Editor::PointerOverPanel() const { return IsOverPanel(lastPointer); }

bool Editor::IsOverPanel(Vec2 pos) const {
    for (const PanelRect& r : panels)
        if (pos.x >= r.X0 && pos.x < r.X1 && pos.y >= r.Y0 && pos.y < r.Y1) return true;
    return false;
}

float Editor::FrameDelta(float realDelta) {
    if (!Paused) return realDelta;
    if (stepRequested) {
        stepRequested = false;
        return kStep;
    }
    return 0;
}

void Editor::AttachView(SceneRenderer& v) {
    view = &v;
    // The editor collects the overlay itself, so that it carries the selection.
    v.DrawOverlay = false;
    std::weak_ptr<bool> token = alive;
    v.Contributors.push_back([this, token](const Scene&, DrawList& out) {
        auto live = token.lock();
        if (!live || !*live || !ShowOverlay) return;
        Overlay overlay;
        CollectOverlay(overlay);
        out.DrawDebug = true;
        for (const Overlay::Command& cmd : overlay.Commands()) {
            bool wire = cmd.Kind == Overlay::Shape::WireCube || cmd.Kind == Overlay::Shape::WireSphere;
            if (cmd.Kind == Overlay::Shape::Cube || cmd.Kind == Overlay::Shape::WireCube)
                out.DebugBoxes.push_back({cmd.A, cmd.B, cmd.Tint, wire});
            else if (cmd.Kind == Overlay::Shape::Line)
                out.DebugLines.push_back({cmd.A, cmd.B, cmd.Tint});
            else
                out.DebugSpheres.push_back({cmd.A, cmd.B.x, cmd.Tint, wire});
        }
        GameObject* o = selected.Get();
        if (!o) return;
        // The selection: a yellow marker that reads over any ground.
        Vec3 p = o->transform()->Position();
        out.DebugSpheres.push_back({p, 0.35f, Color{1, 0.85f, 0.1f, 1}, true});
        out.DebugLines.push_back({p, p + Vec3{0, 2, 0}, Color{1, 0.85f, 0.1f, 1}});
    });
}

void Editor::CollectOverlay(Overlay& overlay) {
    overlay.SelectionKnown = true;
    overlay.Selected = selected.Get();
    std::function<void(GameObject*)> ask = [&](GameObject* o) {
        if (!o->IsAlive() || !o->ActiveInHierarchy()) return;
        for (const auto& c : o->Components())
            if (c->IsAlive()) c->DrawOverlay(overlay);
        for (const auto& ch : o->Children()) ask(ch.get());
    };
    for (const auto& root : scene.Roots()) ask(root.get());
    overlay.SelectionKnown = false;  // the selection belongs to the collection only
    overlay.Selected = nullptr;
    for (auto& hook : OverlayHooks) hook(overlay);
}

void Editor::Draw() {
    ContextScope scope(context);
    ImGuiIO& io = ImGui::GetIO();
    if (platformReady) {
        ImGui_ImplSDL2_NewFrame();
    } else {
        io.DeltaTime = kStep;
    }
    dropStaleTemplates();
    ImGui::NewFrame();
    panels.clear();
    widgets.clear();
    buildUi();
    // Popups (an open enum or reference list) reach beyond their panel.
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->Active && !w->Hidden && (w->Flags & ImGuiWindowFlags_Popup))
            panels.push_back({w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y});
    ImGui::Render();
    if (gles) gles->Render(ImGui::GetDrawData());
}

void Editor::rememberWidget(const Component* c, const std::string& name) {
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    widgets[{c, name}] = {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

bool Editor::WidgetCenter(const Component* c, std::string_view name, Vec2& center) const {
    auto it = widgets.find(std::pair<const Component*, std::string>(c, std::string(name)));
    if (it == widgets.end()) return false;
    center = it->second;
    return true;
}

void Editor::rememberPanel() {
    ImVec2 p = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
    panels.push_back({p.x, p.y, p.x + s.x, p.y + s.y});
}

void Editor::buildUi() {
    // The play controls at the top; the tree and the inspector low on the
    // screen, where a portrait level leaves room below its board.
    ImGuiIO& io = ImGui::GetIO();
    float w = io.DisplaySize.x, h = io.DisplaySize.y;
    float low = std::max(240.f, h * 0.68f);
    float lowHeight = std::max(160.f, h - low - 8);
    // Below the top row of the game's own screen, whose Restart button sits at the top left.
    ImGui::SetNextWindowPos({8, std::min(150.f, h * 0.12f)}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints({kPanelWidth, 0}, {kPanelWidth, FLT_MAX});
    if (ImGui::Begin("Editor", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) controlPanel();
    rememberPanel();
    ImGui::End();

    ImGui::SetNextWindowPos({8, low}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({std::min(kPanelWidth, w * 0.5f - 12), lowHeight}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Scene")) sceneTree();
    rememberPanel();
    ImGui::End();

    float inspectorWidth = std::max(kPanelWidth, w * 0.5f - 12);
    ImGui::SetNextWindowPos({std::max(8.f, w - inspectorWidth - 8), low}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({inspectorWidth, lowHeight}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Inspector")) inspector();
    rememberPanel();
    ImGui::End();
}

void Editor::controlPanel() {
    if (ImGui::Button(Paused ? "Play" : "Pause", {70, 0})) Paused = !Paused;
    ImGui::SameLine();
    ImGui::BeginDisabled(!Paused);
    if (ImGui::Button("Step")) RequestStep();
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::Text("frame %ld  t %.2f s", Time::FrameCount(), double(Time::GameTime()));
    ImGui::Checkbox("Overlay", &ShowOverlay);
    ImGui::SameLine();
    ImGui::TextDisabled("space: pause  .: step");

    if (Component* b = Brush()) {
        ImGui::Separator();
        ImGui::TextUnformatted("Brush");
        ImGui::PushID(b);
        if (const FieldInfo* mode = brushField(brush.ModeField); mode && mode->Kind == FieldKind::Enum) {
            int& v = *static_cast<int*>(mode->Access(b));
            for (size_t i = 0; i < mode->EnumNames.size(); ++i) {
                if (i % 3) ImGui::SameLine();
                ImGui::RadioButton(mode->EnumNames[i].first.c_str(), &v, mode->EnumNames[i].second);
            }
        }
        if (const FieldInfo* radius = brushField(brush.RadiusField); radius && radius->Kind == FieldKind::Int) {
            int& r = *static_cast<int*>(radius->Access(b));
            ImGui::SetNextItemWidth(160);
            ImGui::SliderInt("radius", &r, 0, brush.MaxRadius);
        }
        ImGui::PopID();
    } else if (!brush.Component.empty()) {
        ImGui::TextDisabled("no %s in the scene", brush.Component.c_str());
    }

    ImGui::Separator();
    if (ImGui::Button("Save fields")) SaveFields();
    ImGui::SameLine();
    if (ImGui::Button("Restart")) Restart();
    ImGui::SameLine();
    size_t pending = edits.size() + copiesEdits.size();
    ImGui::TextDisabled("%zu edited value%s", pending, pending == 1 ? "" : "s");
    for (size_t i = 0; i < SaveCommands.size(); ++i) {
        ImGui::PushID(int(i));
        if (i) ImGui::SameLine();
        std::string label = SaveCommands[i].Component + "." + SaveCommands[i].Command;
        if (ImGui::Button(label.c_str())) RunSaveCommand(SaveCommands[i]);
        ImGui::PopID();
    }
    if (!StatusLine.empty()) {
        ImGui::PushTextWrapPos(kPanelWidth - 16);
        ImGui::TextUnformatted(StatusLine.c_str());
        ImGui::PopTextWrapPos();
    }
}

void Editor::sceneTree() {
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##treefilter", "find by name or id", &treeFilter);
    ImGui::BeginChild("tree");
    if (!treeFilter.empty()) {
        // A flat list of matches: a board's thousands of cells make a deep tree slow to browse.
        int shown = 0;
        auto match = [&](GameObject* o) {
            if (shown >= 300) return;
            if (o->Name.find(treeFilter) == std::string::npos && o->Id.find(treeFilter) == std::string::npos) return;
            ImGui::PushID(o);
            if (ImGui::Selectable(editorui::ObjectLabel(o).c_str(), selected.Get() == o)) selected = o;
            ImGui::PopID();
            ++shown;
        };
        for (auto& r : scene.Roots()) walkObjects(r.get(), match);
    } else {
        for (auto& r : scene.Roots())
            if (r->IsAlive()) treeNode(r.get());
    }
    ImGui::EndChild();
}

void Editor::treeNode(GameObject* o) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (o->Children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected.Get() == o) flags |= ImGuiTreeNodeFlags_Selected;
    if (!o->ActiveInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    bool open = ImGui::TreeNodeEx(o, flags, "%s", o->Name.c_str());
    if (!o->ActiveInHierarchy()) ImGui::PopStyleColor();
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected = o;
    if (open) {
        for (auto& ch : o->Children())
            if (ch->IsAlive()) treeNode(ch.get());
        ImGui::TreePop();
    }
}

void Editor::inspector() {
    GameObject* o = selected.Get();
    if (!o) {
        ImGui::TextDisabled("select an object in the scene tree");
        return;
    }
    ImGui::PushID(o);
    ImGui::Text("%s", o->Name.c_str());
    if (!o->Id.empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("id %s", o->Id.c_str());
    }
    bool active = o->ActiveSelf();
    if (ImGui::Checkbox("active", &active)) {
        o->SetActive(active);
        MarkEdited(o, nullptr, "active");
    }
    Transform* t = o->transform();
    Vec3 p = t->LocalPosition(), r = t->LocalEulerAngles(), s = t->LocalScale();
    if (ImGui::DragFloat3("position", &p.x, 0.05f, 0, 0, "%.4g")) {
        t->SetLocalPosition(p);
        MarkEdited(o, nullptr, "position");
    }
    if (ImGui::DragFloat3("rotation", &r.x, 0.5f, 0, 0, "%.4g")) {
        t->SetLocalEulerAngles(r);
        MarkEdited(o, nullptr, "rotation");
    }
    if (ImGui::DragFloat3("scale", &s.x, 0.01f, 0, 0, "%.4g")) {
        t->SetLocalScale(s);
        MarkEdited(o, nullptr, "scale");
    }
    if (int copies = Copies(o); copies >= 0) {
        // The crowd on screen stays as loaded; the saved level has the new number.
        ImGui::SetNextItemWidth(120);
        if (ImGui::InputInt("copies", &copies, 1, 5)) SetCopies(o, std::clamp(copies, 1, MaxCopies));
        rememberWidget(nullptr, "copies");
        ImGui::SameLine();
        ImGui::TextDisabled("of %s (save, then Restart)", ContentWriter::RepeatedEntryId(o).c_str());
    }

    const auto& components = o->Components();
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (!c->IsAlive()) continue;
        const ComponentType& type = c->Type();
        ImGui::PushID(c);
        bool open = ImGui::CollapsingHeader(type.Name.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
        if (open) {
            if (ImGui::Checkbox("enabled", &c->Enabled)) MarkEdited(o, c, "enabled");
            if (ImGui::BeginTable("fields", 2, ImGuiTableFlags_SizingStretchProp)) {
                ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, 120);
                ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
                for (const FieldInfo& f : type.Fields) {
                    ImGui::PushID(f.Name.c_str());
                    ImGui::TableNextRow();
                    ImGui::TableSetColumnIndex(0);
                    ImGui::AlignTextToFramePadding();
                    ImGui::TextUnformatted(f.Name.c_str());
                    ImGui::TableSetColumnIndex(1);
                    if (editorui::EditField(*c, f, scene)) MarkEdited(o, c, f.Name);
                    rememberWidget(c, f.Name);
                    ImGui::PopID();
                }
                ImGui::EndTable();
            }
            for (size_t k = 0; k < type.Commands.size(); ++k) {
                const CommandInfo& cmd = type.Commands[k];
                if (k % 3) ImGui::SameLine();
                if (ImGui::Button(cmd.Name.c_str())) {
                    cmd.Run(c);
                    StatusLine = "ran " + type.Name + "." + cmd.Name;
                }
                rememberWidget(c, cmd.Name);
            }
        }
        ImGui::PopID();
    }
    ImGui::PopID();
}

bool Editor::RunCommand(GameObject* o, std::string_view component, std::string_view command) {
    if (!o || !o->IsAlive()) return false;
    const ComponentType* type = Registry::Find(component);
    if (!type) return false;
    Component* c = o->GetComponent(*type);
    if (!c) return false;
    const CommandInfo* cmd = type->FindCommand(command);
    if (!cmd) return false;
    cmd->Run(c);
    StatusLine = "ran " + type->Name + "." + cmd->Name;
    return true;
}

void Editor::MarkEdited(GameObject* o, const Component* c, const std::string& field) {
    ContentEdit e{Ref<GameObject>(o), c ? c->Type().Name : std::string(), c ? indexOfType(c) : 0, field};
    if (std::find(edits.begin(), edits.end(), e) == edits.end()) edits.push_back(std::move(e));
}

Component* Editor::Brush() {
    if (Object* b = brushComponent.GetObject()) return static_cast<Component*>(b);
    if (brush.Component.empty()) return nullptr;
    // Looked for again at most twice a second: a level may have no brush at all.
    long frame = Time::FrameCount();
    if (frame - brushSearchFrame < 30 && frame >= brushSearchFrame) return nullptr;
    brushSearchFrame = frame;
    const ComponentType* type = Registry::Find(brush.Component);
    if (!type) return nullptr;
    Component* found = nullptr;
    auto look = [&](GameObject* o) {
        if (found) return;
        for (auto& c : o->Components())
            if (c->IsAlive() && c->Enabled && c->Type().Name == brush.Component) {
                found = c.get();
                return;
            }
    };
    for (auto& r : scene.Roots()) walkObjects(r.get(), look);
    brushComponent.Reset(found);
    return found;
}

const FieldInfo* Editor::brushField(const std::string& name) {
    Component* b = Brush();
    return b ? b->Type().FindField(name) : nullptr;
}

bool Editor::SetBrushMode(std::string_view modeName) {
    const FieldInfo* f = brushField(brush.ModeField);
    if (!f || f->Kind != FieldKind::Enum) return false;
    for (auto& [name, value] : f->EnumNames)
        if (name == modeName) {
            *static_cast<int*>(f->Access(Brush())) = value;
            return true;
        }
    return false;
}

std::string Editor::BrushMode() {
    const FieldInfo* f = brushField(brush.ModeField);
    if (!f || f->Kind != FieldKind::Enum) return {};
    int v = *static_cast<int*>(f->Access(Brush()));
    for (auto& [name, value] : f->EnumNames)
        if (value == v) return name;
    return std::to_string(v);
}

bool Editor::SetBrushRadius(int radius) {
    const FieldInfo* f = brushField(brush.RadiusField);
    if (!f || f->Kind != FieldKind::Int || radius < 0 || radius > brush.MaxRadius) return false;
    *static_cast<int*>(f->Access(Brush())) = radius;
    return true;
}

int Editor::BrushRadius() {
    const FieldInfo* f = brushField(brush.RadiusField);
    if (!f || f->Kind != FieldKind::Int) return -1;
    return *static_cast<int*>(f->Access(Brush()));
}

std::vector<Editor::NamedDocument> Editor::documents() const {
    std::vector<NamedDocument> docs;
    std::vector<GameObject*> sceneRoots;
    std::erase_if(templateRoots, [](auto& t) { return !t.first.Get(); });
    for (auto& r : scene.Roots()) {
        if (!r->IsAlive()) continue;
        std::string name;
        for (auto& [root, templateName] : templateRoots)
            if (root.Get() == r.get()) name = templateName;
        if (name.empty()) {
            GameObject* t = scene.FindTemplate(r->Name);
            if (t && t->Id == r->Id) {
                name = r->Name;
                templateRoots.push_back({Ref<GameObject>(r.get()), name});
            }
        }
        if (!name.empty()) {
            docs.push_back({ContentDocument::ForTemplate(ContentRoot, name, r.get()), name});
            continue;
        }
        sceneRoots.push_back(r.get());
    }
    if (!scene.ActiveSceneName.empty())
        docs.insert(docs.begin(), {ContentDocument::ForScene(ContentRoot, scene.ActiveSceneName, sceneRoots), ""});
    return docs;
}

std::vector<ContentDocument> Editor::Documents() const {
    std::vector<ContentDocument> out;
    for (auto& d : documents()) out.push_back(std::move(d.Doc));
    return out;
}

Editor::CopiesEdit* Editor::findCopiesEdit(GameObject* copy) {
    std::string entry = ContentWriter::RepeatedEntryId(copy);
    for (CopiesEdit& e : copiesEdits)
        if (e.Entry == entry && e.Parent.Get() == copy->Parent() && (e.Parent.Get() || !copy->Parent())) return &e;
    return nullptr;
}

GameObject* Editor::liveCopy(CopiesEdit& e) const {
    if (GameObject* c = e.Copy.Get()) return c;
    // The copy it was set on died in play: any copy of the same entry finds the entry.
    auto match = [&](const std::unique_ptr<GameObject>& o) {
        return o->IsAlive() && ContentWriter::RepeatedEntryId(o.get()) == e.Entry;
    };
    if (GameObject* parent = e.Parent.Get()) {
        for (auto& ch : parent->Children())
            if (match(ch)) return ch.get();
    } else if (!e.Parent.RawObject()) {
        for (auto& r : scene.Roots())
            if (match(r)) return r.get();
    }
    return nullptr;
}

int Editor::Copies(GameObject* copy) {
    if (!copy || !copy->IsAlive() || ContentWriter::RepeatedEntryId(copy).empty()) return -1;
    if (CopiesEdit* e = findCopiesEdit(copy)) return e->Count;
    for (auto& d : documents()) {
        if (!d.Doc.Contains(copy)) continue;
        std::string key = d.Doc.Path + "|" + copy->Id;
        if (auto it = authoredCounts.find(key); it != authoredCounts.end()) return it->second;
        auto n = ContentWriter::AuthoredCount(d.Doc, copy);
        // Remembered either way: the inspector asks every frame and the file is read once.
        authoredCounts[key] = n ? n.Value() : -1;
        return n ? n.Value() : -1;
    }
    return -1;
}

bool Editor::SetCopies(GameObject* copy, int count) {
    if (count < 1 || count > MaxCopies || Copies(copy) < 0) return false;
    if (CopiesEdit* e = findCopiesEdit(copy)) {
        e->Copy = copy;
        e->Count = count;
    } else {
        copiesEdits.push_back(
            {ContentWriter::RepeatedEntryId(copy), Ref<GameObject>(copy), Ref<GameObject>(copy->Parent()), count});
    }
    return true;
}

bool Editor::Restart() {
    if (scene.ActiveSceneName.empty()) {
        StatusLine = "no scene file to load again";
        return false;
    }
    scene.LoadScene(scene.ActiveSceneName);
    StatusLine = "loaded " + scene.ActiveSceneName + " again";
    return true;
}

int Editor::RunSaveCommand(const EditorSaveCommand& sc) {
    const ComponentType* type = Registry::Find(sc.Component);
    const CommandInfo* cmd = type ? type->FindCommand(sc.Command) : nullptr;
    if (!cmd) {
        StatusLine = sc.Component + " has no command " + sc.Command;
        return 0;
    }
    std::vector<Component*> targets;
    auto look = [&](GameObject* o) {
        for (auto& c : o->Components())
            if (c->IsAlive() && type->Matches(c.get())) targets.push_back(c.get());
    };
    for (auto& r : scene.Roots()) walkObjects(r.get(), look);
    for (Component* c : targets) cmd->Run(c);
    StatusLine = "ran " + sc.Component + "." + sc.Command + " on " + std::to_string(targets.size()) + " component" +
                 (targets.size() == 1 ? "" : "s") + " (see the log)";
    return int(targets.size());
}

void Editor::dropStaleTemplates() {
    std::erase_if(staleTemplates, [&](auto& stale) {
        if (stale.second.Get()) return false;
        if (GameObject* t = stale.first.Get()) scene.DiscardTemplate(t);
        return true;
    });
}

Status Editor::SaveFields() {
    dropStaleTemplates();
    std::string message;
    int written = 0;
    std::vector<std::string> problems;
    std::vector<ContentEdit> kept;
    std::vector<CopiesEdit> keptCopies;
    auto docs = documents();
    // The numbers of copies go with the field edits, each on a live copy of its entry.
    std::vector<ContentEdit> all = edits;
    std::vector<std::pair<size_t, CopiesEdit>> copiesAt;  // index in all
    for (CopiesEdit& c : copiesEdits) {
        GameObject* copy = liveCopy(c);
        if (!copy) {
            problems.push_back("copies of '" + c.Entry +
                               "': no copy is left in the scene to find its entry by; set it again after a restart");
            continue;
        }
        copiesAt.push_back({all.size(), c});
        all.push_back({Ref<GameObject>(copy), "", 0, "count", c.Count});
    }
    for (const ContentEdit& e : all) {
        GameObject* o = e.Object.Get();
        bool inSome = false;
        for (auto& d : docs) inSome = inSome || (o && d.Doc.Contains(o));
        if (!inSome)
            problems.push_back((o ? editorui::ObjectLabel(o) : std::string("(gone)")) + " " + e.Field +
                               ": not loaded from a content file");
    }
    bool failed = false;
    bool copiesWritten = false;
    for (auto& nd : docs) {
        const ContentDocument& d = nd.Doc;
        bool has = false;
        for (const ContentEdit& e : all) has = has || (e.Object.Get() && d.Contains(e.Object.Get()));
        if (!has) continue;
        auto r = ContentWriter::Save(d, all);
        if (!r) {
            failed = true;
            problems.push_back(r.Error());
            for (const ContentEdit& e : edits)
                if (e.Object.Get() && d.Contains(e.Object.Get())) kept.push_back(e);  // try again later
            for (auto& [index, c] : copiesAt)
                if (d.Contains(all[index].Object.Get())) keptCopies.push_back(c);
            continue;
        }
        written += r.Value().Written;
        for (auto& s : r.Value().Skipped) problems.push_back(s);
        if (r.Value().Written) {
            message += "wrote " + std::to_string(r.Value().Written) + " to " + d.Path + ". ";
            for (auto& [index, c] : copiesAt) copiesWritten = copiesWritten || d.Contains(all[index].Object.Get());
            // The scene keeps loaded templates across loads: this one steps
            // aside so the next load of the level reads what was just written.
            // It stays (renamed) while the level made from it lives, as the
            // level list still refers to it.
            if (!nd.Template.empty())
                if (GameObject* t = scene.FindTemplate(nd.Template)) {
                    t->Name += " (before save)";
                    staleTemplates.push_back({Ref<GameObject>(t), Ref<GameObject>(d.Roots.front())});
                }
        }
    }
    edits = std::move(kept);
    copiesEdits = std::move(keptCopies);
    authoredCounts.clear();
    if (written == 0 && !failed) message += "nothing to save. ";
    if (copiesWritten) message += "Restart to play the new crowd sizes. ";
    for (auto& p : problems) {
        message += "\nnot saved: " + p;
        Log::Warning("editor: not saved: " + p);
    }
    StatusLine = message;
    if (!message.empty()) Log::Info("editor: " + message);
    if (failed) return Status::Fail(message);
    return {};
}

}  // namespace engine
