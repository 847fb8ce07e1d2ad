#pragma once
/// @file Loads scene and template files (JSON under content/) into objects,
/// components, authored field values and references.
///
/// A file is {"objects": [object, ...]}; a template file holds exactly one
/// root object. An object:
///   {"id": "board", "name": "Board", "position": [x,y,z], "rotation": [x,y,z] (degrees),
///    "scale": [x,y,z] or s, "layer": "Ground", "active": true, "dontDestroyOnLoad": false,
///    "components": [{"type": "TypeName", "<Field>": value, ...}], "children": [object, ...]}
/// or an instance of a template: {"id": "enemy", "template": "character", ...} whose
/// "components" entries override fields of the instance root's components (or
/// add components it lacks). "count": N with "arrange": {"ring": {"radius": r}} or
/// {"grid": {"columns": c, "spacing": s}} repeats an entry around its position;
/// the copies get ids "<id>/0", "<id>/1", ...
/// Field values: numbers, booleans, strings, [x,y,z] vectors, colours as [r,g,b(,a)]
/// or "#rrggbb(aa)", enums by name; references by object id, "<id>/*" for every copy
/// of a repeated entry (in lists), "@name" for the template content/templates/name.json,
/// null for none; a list of objects reads each "@name" template on first use
/// (the file must exist at load; its errors come when it is used: during the
/// load's wake they fail the load, later they are logged); event hooks as [{"target": id, "component": type, "method": command}].
/// A broken file stops the load with one error naming file, object, component and field.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Result.h"
#include "engine/core/Scene.h"

namespace engine {

/// Limits that keep a hostile file from exhausting the machine.
struct ContentLimits {
    int MaxDepth = 32;          ///< nesting of objects (children) and of JSON values x2
    int MaxCount = 10000;       ///< copies of one repeated entry
    size_t MaxFileBytes = 64u << 20;
    /// Objects one load may make, templates it loads included, and objects one
    /// file (or one copy of a template) would make once it is woken: copies
    /// multiplied through templates and what fields such as a board's
    /// AmountOnRow size (FieldInfo::SizesObjects) all count.
    size_t MaxObjects = 200000;
};

class ContentLoader {
public:
    explicit ContentLoader(Scene& scene, std::string contentRoot = DefaultContentRoot());

    /// The content folder: $BURROW_CONTENT if set, else the one beside the
    /// executable (../content, ../../content), else the source tree's.
    static std::string DefaultContentRoot();

    /// Loads content/scenes/<name>.json into the scene and wakes it. On error
    /// nothing of the file stays in the scene.
    Result<std::vector<GameObject*>> LoadScene(const std::string& name);
    /// Same from text; label names the file in error messages.
    Result<std::vector<GameObject*>> LoadSceneText(std::string_view text, const std::string& label);
    /// The template content/templates/<name>.json, loaded once and cached in the scene.
    Result<GameObject*> LoadTemplate(const std::string& name);
    Result<GameObject*> LoadTemplateText(std::string_view text, const std::string& name);

    /// Template files read (parsed) in this process so far; a list of
    /// templates reads only the ones asked for.
    static size_t TemplatesRead();

    /// Makes scene->LoadScene(name) load content/scenes/<name>.json.
    static void InstallSceneLoader(Scene& scene, std::string contentRoot = DefaultContentRoot());

    /// Reader for a field type that is not built in (FieldKind::Value).
    using Codec = std::function<bool(const nlohmann::json& value, void* field, std::string& error)>;
    static void RegisterCodec(std::type_index type, Codec codec);

    /// Checks a content name (letters, digits, '_', '-', '/'; no "..", not absolute)
    /// so a file cannot reach outside the content folder.
    static bool IsSafeName(std::string_view name);

    /// An asset made in memory (board data of a level built at run time):
    /// every load through this loader hands it to the fields of that type
    /// naming it, instead of reading a file of that name.
    void ProvideAsset(std::type_index type, const std::string& name, std::shared_ptr<void> asset);

    ContentLimits Limits;

private:
    struct Impl;
    /// Objects made and would-be objects of a template, for the budget.
    struct TemplateCost {
        size_t Objects = 0;
        size_t Builds = 0;
    };
    TemplateCost costOf(const GameObject* t);
    void beginLoad();
    void endLoad();

    Scene& scene;
    std::string root;
    int loadDepth = 0;       // nested template loads share the budget of their load
    size_t objectsMade = 0;  // by the current load
    std::map<const GameObject*, TemplateCost> templateCosts;
    // Files named by asset fields, read once per load.
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> assets;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> provided;
};

}  // namespace engine
