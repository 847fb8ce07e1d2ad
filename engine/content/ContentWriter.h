#pragma once
/// @file Writes authored values back into scene and template files, in the
/// format ContentLoader reads (see ContentLoader.h), so that a level edited in
/// the editor loads again as it was left.
///
/// Saving patches the file rather than regenerating it: only the values that
/// were edited are rewritten, so repeated entries, template instances, "<id>/*"
/// lists, "#rrggbb" colours and the key order of everything else stay as the
/// author wrote them. Values the game changed while playing are never saved
/// unless they were edited.
///
/// @code
///   ContentDocument doc = ContentDocument::ForTemplate(root, "level_1", liveLevelRoot);
///   std::vector<ContentEdit> edits{{board, "TestCreateMultipleNodeRenderer", 0, "AmountOnRow"}};
///   auto saved = ContentWriter::Save(doc, edits);   // file rewritten atomically, old one kept as .bak
/// @endcode

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Result.h"

namespace engine {

/// One authored value changed in the editor: a registered field of the
/// Index-th component of type Component on Object, or, with Component empty,
/// one of the object's own keys: "position", "rotation", "scale", "active",
/// and, for a copy of a repeated entry, "count" (the number in Count; the
/// entry's "arrange" stays). With Field "enabled" it is the component's enabled flag.
struct ContentEdit {
    Ref<GameObject> Object;
    std::string Component;
    int Index = 0;
    std::string Field;
    int Count = 0;  ///< the new number of copies, for Field "count"
    bool operator==(const ContentEdit& o) const {
        return Object.RawObject() == o.Object.RawObject() && Component == o.Component && Index == o.Index &&
               Field == o.Field;
    }
};

/// A content file and the live objects that were loaded from it.
struct ContentDocument {
    std::string Path;
    /// Scene file: the scene's roots made from its top-level entries. Template
    /// file: the one live instance of its root.
    std::vector<GameObject*> Roots;
    bool IsTemplate = false;

    static ContentDocument ForScene(const std::string& contentRoot, const std::string& sceneName,
                                    std::vector<GameObject*> roots);
    static ContentDocument ForTemplate(const std::string& contentRoot, const std::string& templateName,
                                       GameObject* instance);
    /// True when o is one of Roots or below one.
    bool Contains(const GameObject* o) const;
};

/// What a save did.
struct SaveReport {
    int Written = 0;                   ///< edits written into the file
    std::vector<std::string> Skipped;  ///< edits that cannot be kept in this file, with the reason
};

class ContentWriter {
public:
    /// Writer for a field type that is not built in (FieldKind::Value); the
    /// matching reader is ContentLoader::RegisterCodec. GridPoint ([x, y]) is built in.
    using Codec = std::function<bool(const void* field, nlohmann::ordered_json& out)>;
    static void RegisterCodec(std::type_index type, Codec codec);

    /// The value of one field of c in the loader's format. References are
    /// written as the target's id, which must belong to doc (the loader
    /// resolves ids within one file), or "@name" for a template; fails with the
    /// reason otherwise (a runtime object without id, an object of another file).
    static Result<nlohmann::ordered_json> EncodeField(Component& c, const FieldInfo& f, const ContentDocument& doc);

    /// Applies the edits that belong to doc to the parsed file text (edits of
    /// objects outside doc are ignored); edits that cannot be kept are listed
    /// in the report with the reason.
    static Result<SaveReport> Apply(nlohmann::ordered_json& file, const ContentDocument& doc,
                                    const std::vector<ContentEdit>& edits);
    /// Reads doc.Path, applies the edits and writes the file back atomically
    /// (a temporary file renamed over it; the previous file kept as Path + ".bak").
    /// A file that does not parse is left as it is.
    static Result<SaveReport> Save(const ContentDocument& doc, const std::vector<ContentEdit>& edits);

    /// "<id>" when o's id is "<id>/<k>" (a copy of a repeated entry), else empty.
    static std::string RepeatedEntryId(const GameObject* o);
    /// The "count" of the repeated entry that made copy, as doc's file says now.
    static Result<int> AuthoredCount(const ContentDocument& doc, GameObject* copy);

    /// Text as the content files are laid out: one key or element a line,
    /// indent spaces a level, a final newline.
    static std::string Format(const nlohmann::ordered_json& file, int indent = 2);
    /// The indent a file's text uses (that of its second line; 2 for a file
    /// laid out by hand on few lines), so a save keeps the file's layout.
    static int DetectIndent(std::string_view text);
    /// Writes text to path through a temporary file and a rename, keeping the
    /// old file as path + ".bak"; on failure path is unchanged.
    static Status WriteFileAtomically(const std::string& path, const std::string& text);
};

}  // namespace engine
