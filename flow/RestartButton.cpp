/*
 * Ties the Button on its own object to a load of the first scene. Without a Button it logs an
 * error, and the Click command remains usable.
 */
#include "flow/RestartButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"

using namespace engine;

BURROW_REGISTER(RestartButton) { type.Command("Click", &RestartButton::Click); }

void RestartButton::Start() {
    if (auto* button = GetComponent<ui::Button>())
        button->OnClick.AddListener(this, &RestartButton::Click);
    else
        Log::Error("RestartButton: no Button on " + gameObject()->Name);
}

// Does nothing while there is no current scene.
void RestartButton::Click() {
    if (Scene* s = Scene::Current()) s->LoadScene(FirstScene);
}
