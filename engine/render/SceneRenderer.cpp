/*
 * Turns a live scene into a DrawList and has the Renderer draw it. Draw runs Fill, which walks the
 * object tree once and sorts each supported component into meshes, shapes, figures, world texts or
 * UI elements, then adds badges, particles, debug overlay and immediate draws. GPU copies of
 * meshes, joined scenery and pictures are cached between fills; fillCount stamps the mesh and
 * scenery entries touched in a fill, and the sweeps at its end release stale ones by that stamp.
 * The UI scales and the set of badge labels are members that Fill must set before the walk reads
 * them.
 */
#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/DrawnPlacement.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/DepthShading.h"
#include "engine/render/FigureRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/StaticShapes.h"
#include "engine/render/SurfaceStyle.h"
#include "engine/ui/Badge.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LabelLayout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace engine {

namespace {
// Builds the material from a component's colour and flags plus the optional DepthShading and
// SurfaceStyle on the same object; a disabled one leaves the material's defaults. TwoSided wins
// over backOnly, so the two flags are never both set. A zero or negative shading range becomes 1.
Material surfaceOf(const GameObject& o, Color c, bool twoSided, bool backOnly = false) {
    Material m;
    m.BaseColor = c;
    m.TwoSided = twoSided;
    m.BackOnly = backOnly && !twoSided;
    if (auto* shade = o.GetComponent<DepthShading>(); shade && shade->Enabled) {
        m.DepthShade = Clamp01(shade->Amount);
        m.ShadeTop = shade->Top;
        m.ShadeRange = shade->Range > 0 ? shade->Range : 1;
    }
    if (auto* style = o.GetComponent<SurfaceStyle>(); style && style->Enabled) m.Pattern = int(style->Pattern);
    return m;
}

// Multiplies per channel, alpha included, so nested tints add up: 0.5 inside 0.5 leaves 0.25, and
// white changes nothing.
Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Anything that is neither Left nor Right comes out centred.
TextAlign alignOf(ui::TextAlignment a) {
    return a == ui::TextAlignment::Left    ? TextAlign::Left
           : a == ui::TextAlignment::Right ? TextAlign::Right
                                           : TextAlign::Center;
}
}  // namespace

SceneRenderer::SceneRenderer(Renderer& r) : renderer(r) {}

// Frees what the caches still hold through the renderer, which is kept by reference. The renderer
// must therefore outlive this object, and its context must be current here.
SceneRenderer::~SceneRenderer() {
    for (auto& [key, m] : meshes) renderer.DestroyMesh(m.Handle);
    for (auto& [key, bake] : statics)
        for (const MeshDraw& d : bake.Draws) renderer.DestroyMesh(d.Mesh);
    for (auto& [name, t] : sprites) renderer.DestroyTexture(t);
}

// Loads a UI picture on first use and keeps it under the name exactly as given, so two spellings
// of one file are two entries. Nothing here drops an entry before the destructor does.
TextureHandle SceneRenderer::sprite(const std::string& name) {
    auto it = sprites.find(name);
    if (it != sprites.end()) return it->second;
    // Content names a picture without its extension ("ui/vibration_on").
    std::string path = name;
    if (path.empty() || path[0] != '/') {
#ifdef BURROW_CONTENT_DIR
        path = std::string(BURROW_CONTENT_DIR) + "/" + name;
#else
        path = "content/" + name;
#endif
    }
    // The length test keeps size() - 4 from wrapping below zero on short paths. "ui/vibration_on"
    // gains the extension, while a name already ending in ".png" stays as it is.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".png") != 0) path += ".png";
    TextureHandle h;
    if (auto img = Image::Load(path); !img) {
        Log::Error("render: picture \"" + name + "\" not shown: " + img.Error());
    } else if (auto t = renderer.CreateTexture(img.Value()); !t) {
        Log::Error("render: picture \"" + name + "\" not shown: " + t.Error());
    } else {
        h = t.Value();
    }
    // A failure is stored too, as an empty handle. A missing picture is thus logged once and not
    // read from disk again on each frame.
    sprites[name] = h;
    return h;
}

// Returns the GPU copy of a mesh, uploading it when it is new or changed. The mesh must not be
// null. Entries are keyed by address, and an empty handle means the upload was refused and the
// caller should skip the draw.
MeshHandle SceneRenderer::gpuMesh(const std::shared_ptr<Mesh>& mesh) {
    CachedMesh& c = meshes[mesh.get()];
    c.SeenInFill = fillCount;
    // A freed mesh's address may come back for a new one: the weak pointer tells.
    bool stale = c.Source.expired() || c.Source.lock() != mesh;
    // Reuse needs both the same live mesh and the same version. If version 3 was uploaded and the
    // mesh now reports 4, the code below uploads again; a change that leaves the version alone is
    // not noticed.
    if (c.Handle && !stale && c.Version == mesh->Version()) return c.Handle;
    // Indices are non-negative ints; unsigned reads the same bits.
    const auto& tris = mesh->Triangles();
    MeshView view{mesh->Vertices(), mesh->Normals(), {reinterpret_cast<const uint32_t*>(tris.data()), tris.size()},
                  mesh->Colors()};
    // An existing handle is refilled rather than replaced, also when the address now belongs to a
    // different mesh. On refusal Source and Version keep their old values, so the next call tries
    // again.
    if (c.Handle) {
        if (auto r = renderer.UpdateMesh(c.Handle, view); !r) {
            Log::Error("render: mesh update refused: " + r.Error());
            return {};
        }
    } else {
        // A refused new mesh loses its entry, which leaves no entry without a handle behind. The
        // erase ends the life of c, so nothing may use it afterwards.
        auto r = renderer.CreateMesh(view);
        if (!r) {
            Log::Error("render: mesh upload refused: " + r.Error());
            meshes.erase(mesh.get());
            return {};
        }
        c.Handle = r.Value();
    }
    // Recorded after the upload succeeded, so these two describe what the GPU holds. Source is
    // weak: the cache does not keep a mesh alive, and its expiry is what lets Fill release the
    // copy.
    c.Source = mesh;
    c.Version = mesh->Version();
    return c.Handle;
}

// Draws the opaque shapes below root as a few joined meshes. Each fill gathers the current shapes
// and compares them with those of the last bake; the costly join and upload run when they differ.
void SceneRenderer::appendStatic(const GameObject* root, bool seenFromAbove, DrawList& out) {
    // What the scenery is made of this frame: when it matches the last bake,
    // the joined meshes stand as they are.
    staticScratch.clear();
    // A std::function because the lambda calls itself for the children. The visiting order is
    // fixed, parent before children, so unchanged scenery yields an equal list.
    std::function<void(const GameObject*)> collect = [&](const GameObject* o) {
        if (!o->IsAlive() || !o->ActiveInHierarchy()) return;
        for (const auto& comp : o->Components()) {
            if (!comp->IsAlive() || !comp->Enabled || &comp->Type() != &ShapeRenderer::StaticType()) continue;
            auto* sr = static_cast<const ShapeRenderer*>(comp.get());
            if (sr->Color.a < 1) continue;  // blended: drawn on its own
            // The world matrix and the full surface are part of the entry, so moving, recolouring
            // or hiding a single piece makes the lists differ and rebuilds the bake.
            staticScratch.push_back({sr->Kind, o->transform()->LocalToWorldMatrix(), surfaceOf(*o, sr->Color, sr->TwoSided)});
        }
        for (const auto& child : o->Children()) collect(child.get());
    };
    collect(root);
    StaticBake& bake = statics[root];
    // Stamped even when nothing is rebuilt; without it the sweep at the end of Fill would destroy
    // the meshes that were just put in the list.
    bake.SeenInFill = fillCount;
    // The second test covers a bake that has shapes but no meshes, as after every upload was
    // refused: it is tried again although the source is unchanged.
    if (bake.Source != staticScratch || (bake.Draws.empty() && !staticScratch.empty())) {
        // The old meshes belong to this bake alone and have to be destroyed before their handles
        // are cleared.
        for (const MeshDraw& d : bake.Draws) renderer.DestroyMesh(d.Mesh);
        bake.Draws.clear();
        bake.Source = staticScratch;
        // One mesh per surface but for its colour, which the vertices carry.
        std::vector<std::pair<Material, std::vector<StaticShapes::Placed>>> groups;
        for (const StaticEntry& e : bake.Source) {
            Material m = e.Surface;
            // Whitening the key makes surfaces that differ in colour alone compare equal. A red
            // and a blue cube share a group, while a two-sided cube beside them opens a second
            // one.
            m.BaseColor = Color::White();
            auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& x) { return x.first == m; });
            if (g == groups.end()) g = groups.insert(groups.end(), {m, {}});
            g->second.push_back({e.Kind, e.World, e.Surface.BaseColor});
        }
        for (const auto& [m, placed] : groups) {
            MeshData joined = StaticShapes::Join(placed, seenFromAbove);
            auto h = renderer.CreateMesh(joined.View());
            if (!h) {
                Log::Error("render: scenery mesh refused: " + h.Error());
                continue;
            }
            // Identity, since each shape's world matrix already went into the join.
            bake.Draws.push_back({h.Value(), Mat4::Identity(), m});
        }
    }
    for (const MeshDraw& d : bake.Draws) out.Meshes.push_back(d);
}

// Visits an object, then its children. inCanvas, dim and joined are passed by value, so what an
// object sets reaches its descendants but not its siblings. In out.Ui a parent's elements come
// before those of its children, which puts the children on top.
void SceneRenderer::walk(const GameObject* o, DrawList& out, bool inCanvas, Color dim, bool joined) {
    // Returning here hides the whole subtree, not just this object.
    if (!o->IsAlive() || !o->ActiveInHierarchy()) return;
    inCanvas = inCanvas || o->GetComponent<ui::Canvas>() != nullptr;
    // A StaticShapes below one that is already joined is passed over: the outer one has collected
    // its shapes, and a second bake would draw them twice.
    if (auto* st = o->GetComponent<StaticShapes>(); !joined && st && st->Enabled) {
        appendStatic(o, st->SeenFromAbove, out);
        joined = true;
    }
    // A button that cannot be pressed greys itself and what it carries.
    if (auto* button = o->GetComponent<ui::Button>(); button && button->Enabled && !button->Interactable)
        dim = times(dim, button->DisabledTint);
    for (const auto& comp : o->Components()) {
        const Component* c = comp.get();
        if (!c->IsAlive() || !c->Enabled) continue;
        // Types are told apart by the address of their type object. The static_casts below rely on
        // this exact match.
        const ComponentType* type = &c->Type();
        if (type == &MeshRenderer::StaticType()) {
            auto* mr = static_cast<const MeshRenderer*>(c);
            auto* filter = o->GetComponent<MeshFilter>();
            if (!filter || !filter->SharedMesh()) continue;
            MeshHandle h = gpuMesh(filter->SharedMesh());
            if (!h) continue;
            out.Meshes.push_back({h, o->transform()->LocalToWorldMatrix(), surfaceOf(*o, mr->Color, mr->TwoSided, mr->BackFaces)});
        } else if (type == &ShapeRenderer::StaticType()) {
            auto* sr = static_cast<const ShapeRenderer*>(c);
            // Must stay the exact opposite of the alpha test in appendStatic, or a shape is drawn
            // twice or not at all. With alpha 1 it is in the joined mesh; with 0.5 it is drawn
            // here.
            if (joined && sr->Color.a >= 1) continue;  // in the scenery's joined mesh
            out.Shapes.push_back(
                {sr->Kind, o->transform()->LocalToWorldMatrix(), surfaceOf(*o, sr->Color, sr->TwoSided)});
        } else if (type == &FigureRenderer::StaticType()) {
            auto* fr = static_cast<const FigureRenderer*>(c);
            const Transform* t = o->transform();
            // The figure stands upright at the object's position and heading;
            // its size comes from Height, not from the object's scale.
            // A hit squashes the figure for a moment.
            float hit = fr->HitAmount();
            // The sine is zero at hit 0 and 1 and peaks halfway, so the squash starts and ends
            // smoothly. At hit 0.5 the figure is 0.88 of its height and 1.072 times as wide and
            // deep.
            float squash = 0.12f * std::sin(hit * 3.14159265f);
            Vec3 size = Vec3{1 + squash * 0.6f, 1 - squash, 1 + squash * 0.6f} * fr->Height;
            Vec3 at = t->Position();
            Quat heading = t->Rotation();
            // A DrawnPlacement shifts and turns the picture without touching the transform. A
            // facing shorter than about 0.0001 gives no usable direction, so the object's own
            // rotation stays.
            if (const DrawnPlacement* drawn = DrawnPlacement::Of(*o)) {
                at += drawn->Offset;
                if (drawn->Facing.SqrLength() > 1e-8f) heading = Quat::LookRotation(drawn->Facing);
            }
            Mat4 root = Mat4::TRS(at, heading, size);
            FigureLook look = fr->Look();
            out.Characters.push_back({root, fr->CurrentPose(), fr->Color, look});
        } else if (type == &ui::Image::StaticType()) {
            auto* img = static_cast<const ui::Image*>(c);
            ui::ScreenRect r = ui::RectTransform::RectOf(o);
            TextureHandle pic = img->Sprite.empty() ? TextureHandle{} : sprite(img->Sprite);
            UiImage drawn{UiRect::Pixels(r.X * uiScaleX, r.Y * uiScaleY, r.Width * uiScaleX, r.Height * uiScaleY),
                          times(img->ImageColor, dim), pic, img->ClampedFill()};
            // A radius is one number for both axes; it follows the vertical scale, as font sizes
            // and outline widths do.
            drawn.CornerRadius = img->CornerRadius * ui::RectTransform::ScaleOf(o) * uiScaleY;
            out.Ui.push_back(drawn);
        } else if (type == &ui::Text::StaticType() && !inCanvas && badgeLabels.count(c)) {
            // Drawn as its badge, in screen space (appendBadges).
        } else if (type == &ui::Text::StaticType() && !inCanvas) {
            // A label outside any canvas is a world label (crowd counters): drawn
            // as 3D text is, at its object and sized by its world scale.
            // World labels stand on their point: seen from the steep game camera
            // a counter centred on it would sit on the crowd it counts.
            auto* txt = static_cast<const ui::Text*>(c);
            const Transform* t = o->transform();
            // fabs keeps the height positive when the object is mirrored by a negative scale.
            float height = txt->FontSize * WorldTextUnitsPerPixel * std::fabs(t->LossyScale().y);
            out.Texts.push_back({txt->Value,
                                 t->Position(),
                                 height,
                                 txt->TextColor,
                                 alignOf(txt->Alignment),
                                 TextVAlign::Bottom,
                                 {0, 0, 0, 0.7f * txt->TextColor.a}});
        } else if (type == &ui::Text::StaticType()) {
            auto* txt = static_cast<const ui::Text*>(c);
            ui::ScreenRect r = ui::RectTransform::RectOf(o);
            UiText label;
            label.Rect = UiRect::Pixels(r.X * uiScaleX, r.Y * uiScaleY, r.Width * uiScaleX, r.Height * uiScaleY);
            label.Text = txt->Value;
            label.FontSize = txt->FontSize * ui::RectTransform::ScaleOf(o) * uiScaleY;
            label.Tint = times(txt->TextColor, dim);
            label.Align = alignOf(txt->Alignment);
            label.Wrap = txt->Wrap;
            label.Outline = times(txt->OutlineColor, dim);
            label.OutlinePixels = txt->OutlineWidth * ui::RectTransform::ScaleOf(o) * uiScaleY;
            label.Face = txt->Face == ui::FontFace::Display ? TextFace::Display : TextFace::Body;
            out.Ui.push_back(std::move(label));
        } else if (type == &ui::Scrollbar::StaticType()) {
            // The bar's own look comes from its images; the handle shows the value.
            auto* bar = static_cast<const ui::Scrollbar*>(c);
            ui::ScreenRect r = ui::RectTransform::RectOf(o);
            // The handle travels over the width it leaves free, so it stays inside the bar. With a
            // width of 200 and HandleSize 0.25 it is 50 wide, and Value 0.5 puts it 75 from the
            // left edge.
            float hw = r.Width * Clamp01(bar->HandleSize);
            float x = r.X + (r.Width - hw) * Clamp01(bar->Value);
            out.Ui.push_back(UiImage{UiRect::Pixels(x * uiScaleX, r.Y * uiScaleY, hw * uiScaleX, r.Height * uiScaleY),
                                     {1, 1, 1, 0.85f},
                                     {},
                                     1});
        } else if (type == &ui::FigureView::StaticType()) {
            auto* fv = static_cast<const ui::FigureView*>(c);
            ui::ScreenRect r = ui::RectTransform::RectOf(o);
            UiFigure f;
            f.Rect = UiRect::Pixels(r.X * uiScaleX, r.Y * uiScaleY, r.Width * uiScaleX, r.Height * uiScaleY);
            // Previews move on real time: a shop may stand the game's clock still.
            float t = Time::RealTimeSinceStartup();
            f.Figure.Pose = fv->Cheer ? HumanoidPose::Win(t * 1.2f) : HumanoidPose::Idle(t);
            f.Figure.Tint = times(fv->Body, dim);
            f.Figure.Look.Body = f.Figure.Tint;
            f.Figure.Look.Secondary = fv->Secondary.a > 0 ? times(fv->Secondary, dim) : fv->Secondary;
            f.Figure.Look.Accessory = fv->Accessory;
            f.Figure.Look.AccessoryTint = times(fv->AccessoryColor, dim);
            f.Yaw = fv->Yaw;
            out.Ui.push_back(std::move(f));
        } else if (type == &ui::TextMesh::StaticType()) {
            auto* tm = static_cast<const ui::TextMesh*>(c);
            const Transform* t = o->transform();
            // CharacterSize needs no pixel conversion, unlike the FontSize of a world label above.
            // This branch also ignores inCanvas: a TextMesh is drawn in the world wherever it sits
            // in the tree.
            float height = tm->CharacterSize * std::fabs(t->LossyScale().y);
            out.Texts.push_back({tm->Value,
                                 t->Position(),
                                 height,
                                 tm->TextColor,
                                 alignOf(tm->Alignment),
                                 TextVAlign::Bottom,
                                 {0, 0, 0, 0.7f * tm->TextColor.a}});
        }
    }
    for (const auto& child : o->Children()) walk(child.get(), out, inCanvas, dim, joined);
}

// Rebuilds the list from scratch for the scene's present state. It also uses up the pending
// Graphics requests, so a second Fill in the same frame no longer contains them.
void SceneRenderer::Fill(const Scene& scene, DrawList& out) {
    // Advanced before anything touches the caches: entries stamped during this fill then differ
    // from those left over from earlier ones.
    ++fillCount;
    out.Clear();
    out.Sun = Sun;
    out.Ambient = Ambient;
    out.MainCamera.Background = Background;
    // Widgets lay out in input pixels; the drawable may count more (high DPI).
    PixelSize drawable = renderer.ScreenSize();
    if (SceneCamera* cam = SceneCamera::Main()) {
        // The pose framed for this drawable's shape, shake included.
        CameraPose pose = cam->ViewPoseFor(float(drawable.Width), float(drawable.Height));
        out.MainCamera.Position = pose.Position;
        out.MainCamera.Rotation = pose.Rotation;
        out.MainCamera.FieldOfView = pose.FieldOfView;
        out.MainCamera.Near = pose.Near;
        out.MainCamera.Far = pose.Far;
        out.MainCamera.Orthographic = false;
        // A scene camera's background with any alpha replaces the renderer's own Background; a
        // fully transparent one leaves it in place.
        if (cam->Background.a > 0) out.MainCamera.Background = cam->Background;
    }
    // Input pixels to drawable pixels: 720 input pixels on a drawable 1440 wide give 2. While no
    // input size is known the scale is 1, which avoids a division by zero.
    uiScaleX = Input::ScreenWidth() > 0 ? float(drawable.Width) / float(Input::ScreenWidth()) : 1;
    uiScaleY = Input::ScreenHeight() > 0 ? float(drawable.Height) / float(Input::ScreenHeight()) : 1;
    // The rim grows with the picture but never thins: a height of 2560 doubles it, while 640 keeps
    // the factor at 1.
    out.CharacterOutlinePixels = CharacterRimPixels * std::max(1.f, float(drawable.Height) / 1280.f);
    // Collected before the walk, which uses the set to leave out texts that a badge shows. It
    // holds plain pointers and is therefore rebuilt on each fill.
    badgeLabels.clear();
    for (const auto& ref : ui::Badge::Live())
        if (const ui::Badge* b = ref.Get(); b && b->Label) badgeLabels.insert(b->Label.Get());
    for (const auto& root : scene.Roots()) walk(root.get(), out, false, Color::White());
    appendBadges(out);

    // Particle systems come from a global live list instead of the tree walk, so inactive and
    // disabled ones have to be filtered out here.
    for (const auto& ref : ParticleSystem::Live()) {
        const ParticleSystem* ps = ref.Get();
        if (!ps || !ps->IsActiveAndEnabled()) continue;
        for (const auto& p : ps->Particles()) {
            // A lump keeps its outline for life: its seed comes from its own lifetime.
            float seed = p.Lifetime * 9173.1f;
            // Keeps the fraction, a value from 0 up to 1: a lifetime of 0.5 gives 4586.55 and so a
            // seed near 0.55.
            seed -= std::floor(seed);
            out.Particles.push_back({p.Position, p.Size, times(p.Tint, ps->Tint), ps->Round, ps->Lumps, seed});
        }
    }

    if (DrawOverlay) {
        overlay.Clear();
        std::function<void(const GameObject*)> ask = [&](const GameObject* o) {
            if (!o->IsAlive() || !o->ActiveInHierarchy()) return;
            // Disabled components are asked as well; dead ones and those on inactive objects are
            // not.
            for (const auto& c : o->Components())
                if (c->IsAlive()) c->DrawOverlay(overlay);
            for (const auto& ch : o->Children()) ask(ch.get());
        };
        for (const auto& root : scene.Roots()) ask(root.get());
        out.DrawDebug = true;
        for (const Overlay::Command& cmd : overlay.Commands()) {
            switch (cmd.Kind) {
                case Overlay::Shape::Cube:
                    out.DebugBoxes.push_back({cmd.A, cmd.B, cmd.Tint, false});
                    break;
                case Overlay::Shape::WireCube:
                    out.DebugBoxes.push_back({cmd.A, cmd.B, cmd.Tint, true});
                    break;
                case Overlay::Shape::Sphere:
                    // Spheres take their size from the x of B alone; the last flag tells wire from
                    // solid, as for the boxes.
                    out.DebugSpheres.push_back({cmd.A, cmd.B.x, cmd.Tint, false});
                    break;
                case Overlay::Shape::WireSphere:
                    out.DebugSpheres.push_back({cmd.A, cmd.B.x, cmd.Tint, true});
                    break;
                case Overlay::Shape::Line:
                    out.DebugLines.push_back({cmd.A, cmd.B, cmd.Tint});
                    break;
            }
        }
    }

    // Game code's immediate draws of this frame, one instanced call each.
    for (const Graphics::Request& req : Graphics::Pending()) {
        MeshHandle h = gpuMesh(req.Source);
        if (!h) continue;
        InstancedDraw d;
        d.Mesh = h;
        d.Surface.BaseColor = req.Color;
        d.Worlds = req.Placements;
        out.Instanced.push_back(std::move(d));
    }
    // Requests last for one fill. One whose mesh was refused is dropped with the rest.
    Graphics::Clear();

    // Contributors run last, with the scene's content already in the list, so they can change it
    // as well as add to it.
    for (auto& contribute : Contributors) contribute(scene, out);

    // Joined scenery that no longer shows (its level is gone) lets its meshes go.
    for (auto it = statics.begin(); it != statics.end();) {
        // Being unseen is enough here, even if the root still exists: scenery that is hidden and
        // shown again is baked anew. erase returns the next entry, hence no increment in that
        // branch.
        if (it->second.SeenInFill != fillCount) {
            for (const MeshDraw& d : it->second.Draws) renderer.DestroyMesh(d.Mesh);
            it = statics.erase(it);
        } else {
            ++it;
        }
    }
    // GPU copies of meshes that no renderer showed this time and whose mesh is
    // gone are released; meshes merely hidden keep theirs.
    for (auto it = meshes.begin(); it != meshes.end();) {
        // Both tests are needed. A hidden mesh that still exists would otherwise be uploaded again
        // on its return, and one drawn in this fill still has its handle in the list.
        if (it->second.SeenInFill != fillCount && it->second.Source.expired()) {
            renderer.DestroyMesh(it->second.Handle);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

// Renders the scene once into an offscreen context of its own and writes the PNG. Any failing step
// returns its error. Since it goes through Draw, it also empties the pending Graphics requests.
Status SceneRenderer::Screenshot(const Scene& scene, int width, int height, const std::string& path,
                                 const std::function<void(SceneRenderer&)>& configure) {
    auto ctx = OffscreenContext::Create({width, height, 4});
    if (!ctx) return GpuError{"screenshot " + path + ": " + ctx.Error()};
    auto renderer = Renderer::Create(*ctx.Value());
    if (!renderer) return GpuError{"screenshot " + path + ": " + renderer.Error()};
    {
        // The view lives in an inner block so that it frees its meshes and textures before the
        // renderer and then the context go. configure runs before Draw, so its settings count for
        // this picture.
        SceneRenderer view(*renderer.Value());
        if (configure) configure(view);
        view.Draw(scene);
        if (auto r = renderer.Value()->Screenshot(path); !r) return r;
    }
    return {};
}

// A steel shield with a stripe of the crowd's colour over the pill's left end.
void SceneRenderer::appendShield(std::vector<UiElement>& out, const ui::ScreenRect& r, Color fill, float sx, float sy) {
    // Sizes follow the pill's height. For a pill 40 high the shield is 50 high and 40 wide, stands
    // out 5 above and below, and has 22 of its width left of the pill.
    const float h = r.Height * 1.25f, w = h * 0.8f;
    const float x = r.X - w * 0.55f, y = r.Y - (h - r.Height) * 0.5f;
    const float rim = std::max(1.5f, h * 0.08f);
    auto pixels = [&](float px, float py, float pw, float ph) {
        return UiRect::Pixels(px * sx, py * sy, pw * sx, ph * sy);
    };
    UiImage edge{pixels(x, y, w, h), {0.16f, 0.17f, 0.2f, fill.a}, {}, 1};
    edge.CornerRadius = w * 0.42f * sy;
    UiImage plate{pixels(x + rim, y + rim, w - 2 * rim, h - 2 * rim), {0.74f, 0.77f, 0.82f, fill.a}, {}, 1};
    // The inner radius is the outer one less the rim, which keeps the border evenly wide round the
    // corners.
    plate.CornerRadius = (w * 0.42f - rim) * sy;
    UiImage stripe{pixels(x + w * 0.36f, y + rim * 1.6f, w * 0.28f, h - rim * 3.2f), fill, {}, 1};
    stripe.CornerRadius = w * 0.1f * sy;
    UiImage boss{pixels(x + w * 0.3f, y + h * 0.45f, w * 0.4f, w * 0.4f), {0.92f, 0.93f, 0.95f, fill.a}, {}, 1};
    boss.CornerRadius = w * 0.2f * sy;
    // Pushed back to front: edge, plate, stripe, boss. All four take the fill's alpha, so the
    // shield fades with its badge.
    for (UiElement e : {UiElement{edge}, UiElement{plate}, UiElement{stripe}, UiElement{boss}})
        out.push_back(std::move(e));
}

// Places the crowd badges in input pixels, builds each from layered rounded rectangles and puts
// them all ahead of the UI elements already in the list.
void SceneRenderer::appendBadges(DrawList& out) {
    std::vector<ui::PlacedBadge> placed =
        ui::LabelLayout::Compute(float(Input::ScreenWidth()), float(Input::ScreenHeight()));
    if (placed.empty()) return;
    // Pills first, then every number: badges never overlap, so the order between
    // them does not show, and the whole layout costs a draw call or two.
    std::vector<UiElement> badges, numbers;
    // Five per badge: four pill layers and the number, which is moved in at the end. Shields add
    // four more and may make the vector grow.
    badges.reserve(placed.size() * 5);
    numbers.reserve(placed.size());
    float sx = uiScaleX, sy = uiScaleY;
    // A shadow reaches no further than the gap the layout keeps between badges.
    float unit = std::min(float(Input::ScreenWidth()) / 720.f, float(Input::ScreenHeight()) / 1280.f);
    // unit is 1 at 720 by 1280 and follows the tighter side, so 1440 by 1280 still gives 1.
    float shadowRoom = ui::LabelLayout::GapPixels * unit * 0.9f;
    auto pixels = [&](float x, float y, float w, float h) { return UiRect::Pixels(x * sx, y * sy, w * sx, h * sy); };
    for (const ui::PlacedBadge& p : placed) {
        const ui::ScreenRect& r = p.Rect;
        float radius = r.Height / 2;
        float rim = std::max(1.5f, r.Height * 0.08f);
        Color dark{p.Fill.r * 0.55f, p.Fill.g * 0.55f, p.Fill.b * 0.6f, p.Fill.a};
        Color light = Color::Lerp(p.Fill, Color::White(), 0.35f);
        // Y grows upwards, so subtracting drops the shadow below the pill. For a height of 40 the
        // rim is 3.2 and the drop 3.84, unless shadowRoom is smaller.
        UiImage shadow{
            pixels(r.X, r.Y - std::min(rim * 1.2f, shadowRoom), r.Width, r.Height), {0, 0, 0, 0.3f * p.Fill.a}, {}, 1};
        shadow.CornerRadius = radius * sy;
        UiImage edge{pixels(r.X, r.Y, r.Width, r.Height), dark, {}, 1};
        edge.CornerRadius = radius * sy;
        UiImage body{pixels(r.X + rim, r.Y + rim, r.Width - 2 * rim, r.Height - 2 * rim), p.Fill, {}, 1};
        body.CornerRadius = (radius - rim) * sy;
        // A lighter upper half: the pill reads as raised rather than painted on.
        float gloss = (r.Height - 2 * rim) * 0.5f;
        // For a pill 40 high with a rim of 3.2, gloss is 16.8: the shine starts at the pill's
        // middle, is 15.2 high and ends 1.6 below the body's top edge.
        UiImage shine{pixels(r.X + rim * 2, r.Y + r.Height - rim - gloss, r.Width - 4 * rim, gloss - rim * 0.5f),
                      {light.r, light.g, light.b, 0.55f * p.Fill.a},
                      {},
                      1};
        shine.CornerRadius = gloss * 0.5f * sy;
        UiText number;
        // Digits sit a little low in their line; lift them to the pill's optical middle.
        number.Rect = pixels(r.X, r.Y + r.Height * 0.04f, r.Width, r.Height);
        number.Text = p.Text;
        number.FontSize = p.FontPixels * sy;
        number.Tint = p.NumberColor;
        number.Outline = p.NumberOutline;
        // The minimum applies before scaling to drawable pixels: a font of 30 gets 2.7, one of 10
        // gets 1.5.
        number.OutlinePixels = std::max(1.5f, p.FontPixels * 0.09f) * sy;
        number.Face = TextFace::Display;
        for (UiElement e : {UiElement{shadow}, UiElement{edge}, UiElement{body}, UiElement{shine}})
            badges.push_back(std::move(e));
        // Goes in after this pill's own layers to cover its left end, and into badges rather than
        // numbers so that the digits stay on top.
        if (p.Source && p.Source->Shield) appendShield(badges, r, p.Fill, sx, sy);
        numbers.push_back(std::move(number));
    }
    // The numbers share the display face's one atlas: kept together after the pills they batch.
    for (UiElement& e : numbers) badges.push_back(std::move(e));
    // Under the HUD and the screens: badges belong to the world.
    out.Ui.insert(out.Ui.begin(), std::make_move_iterator(badges.begin()), std::make_move_iterator(badges.end()));
}

// The list is a member that Fill clears and refills on each call. The context must be current, as
// both the uploads in Fill and Render use it.
FrameStats SceneRenderer::Draw(const Scene& scene) {
    Fill(scene, list);
    return renderer.Render(list);
}

}  // namespace engine
