#pragma once
/// @file The editor's selection, for components whose overlay is only worth
/// drawing for the selected object (a ribbon point among thousands).
///
/// The editor collects the components' overlays inside a Scope naming the
/// overlay and the selected object. An overlay collected anywhere else (a test
/// or a tool reading overlays) has no selection: Known is false, and such
/// components draw as they always did.
/// @code
///   void OnDrawOverlay(engine::Overlay& o) override {
///       if (engine::OverlaySelection::Known(o) && engine::OverlaySelection::Of(o) != gameObject()) return;
///       o.DrawSphere(...);
///   }
/// @endcode
/// Header only: code that reads it needs no link to the editor, which
/// builds may leave out.

#include "engine/core/GameObject.h"
#include "engine/core/Overlay.h"

namespace engine {

class OverlaySelection {
public:
    /// Whether overlay is being collected by the editor (with a selection or none).
    static bool Known(const Overlay& overlay) { return current == &overlay; }
    /// The selected object while overlay is collected by the editor; null
    /// when nothing is selected or the overlay is not the editor's.
    static const GameObject* Of(const Overlay& overlay) { return Known(overlay) ? selected : nullptr; }

    /// While it lives, overlay carries the selection o (null: nothing selected).
    class Scope {
    public:
        Scope(const Overlay& overlay, const GameObject* o) : previous(current), previousSelected(selected) {
            current = &overlay;
            selected = o;
        }
        ~Scope() {
            current = previous;
            selected = previousSelected;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const Overlay* previous;
        const GameObject* previousSelected;
    };

private:
    static inline const Overlay* current = nullptr;
    static inline const GameObject* selected = nullptr;
};

}  // namespace engine
