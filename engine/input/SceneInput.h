#pragma once
/// @file Ties input to a scene's frames: the pointer fed between frames is
/// latched at the start of each frame, so one frame sees one pointer.

#include "engine/core/Scene.h"
#include "engine/input/Input.h"

namespace engine {

inline void LatchInputEachFrame(Scene& scene) {
    scene.FrameStartHook = [] { Input::Latch(); };
}

}  // namespace engine
