#pragma once
/// @file The inspector's editor of an event hook's authored bindings: each
/// row a target object, one of its components and one of that component's
/// registered commands; rows are added and removed in place.

#include "engine/core/Callback.h"

namespace engine {

class Scene;

namespace editorui {

/// Draws the rows of hook (inside the caller's ID scope); true when a
/// binding was added, removed or changed this frame.
bool EditHook(EventHook& hook, Scene& scene);

}  // namespace editorui
}  // namespace engine
