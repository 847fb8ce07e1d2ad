#include "analytics/FacebookInit.h"

#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Analytics.h"

using namespace engine;

BURROW_REGISTER(FacebookInit) {}

void FacebookInit::Awake() {
    // A component from an earlier load survives; the newcomer goes but still
    // activates the app below. It neither survives loads nor takes over
    // Instance: otherwise every restart would leave one more surviving object
    // behind and Instance would name a destroyed component.
    if (Instance) {
        Destroy(this);
    } else {
        gameObject()->DontDestroyOnLoad = true;
        Instance = this;
    }

    AppEventsService* service = AppEventsService::Current();
    if (!service) {
        Log::Error("FacebookInit: no app-events service is installed");
        return;
    }
    if (service->IsInitialized()) {
        service->ActivateApp();
        return;
    }
    service->Init([] { FacebookInit::InitCallback(); }, [](bool shown) { FacebookInit::OnHideGame(shown); });
}

void FacebookInit::InitCallback() {
    AppEventsService* service = AppEventsService::Current();
    if (service && service->IsInitialized())
        service->ActivateApp();
    else
        Log::Info("Failed to Initialize the Facebook SDK");
}

void FacebookInit::OnHideGame(bool isGameShown) { Time::SetTimeScale(isGameShown ? 1.0f : 0.0f); }

namespace {
void logSingle(const char* name, int level) {
    AppEventsService* service = AppEventsService::Current();
    if (!service) {
        Log::Error("app-events service is not available");
        return;
    }
    try {
        service->LogAppEvent(name, EventParams{{"Level", level}});
    } catch (const std::exception& e) {
        Log::Error(e.what());
    }
}
}  // namespace

void FacebookInit::LogLevelStartedEvent(int level) { logSingle("LevelStarted", level); }
void FacebookInit::LogLevelFiledEvent(int level) { logSingle("LevelFiled", level); }
void FacebookInit::LogLevelCompletedEvent(int level) { logSingle("LevelCompleted", level); }
