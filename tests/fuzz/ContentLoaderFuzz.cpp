// libFuzzer target: any bytes given to the content loader as a template file
// must end in a built template or one error, within the loader's limits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/content/ContentLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsole(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh scene each time: templates are cached per scene. Templates are
    // built without waking their components, so nothing outside the loader runs.
    engine::Scene scene;
    engine::ContentLoader loader(scene, BURROW_CONTENT_DIR);
    auto r = loader.LoadTemplateText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    if (!r && r.Error().empty()) __builtin_trap();  // a failure must say why
    return 0;
}
