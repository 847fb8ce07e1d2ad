#pragma once
/// @file The inspector's widget for one registered field, by its kind:
/// checkboxes, number fields within the field's limits, vectors, colours,
/// enums by name, references picked from the scene, lists and hooks.

#include "engine/core/Component.h"

namespace engine {

class Scene;

namespace editorui {

/// Draws the widget of field f of c (inside the caller's ID scope); true
/// when the user changed the value this frame.
bool EditField(Component& c, const FieldInfo& f, Scene& scene);

/// A combo that picks a reference from the scene (objects also from the
/// loaded templates, unless templates is false); true when r changed. type
/// null: any object.
bool PickRef(const char* id, RefBase& r, const ComponentType* type, Scene& scene, bool templates = true);

/// How the inspector names an object: its id, or its name when it has none.
std::string ObjectLabel(const Object* o);

}  // namespace editorui
}  // namespace engine
