// Every enum field of every component, as content reads it: its names are
// listed, and a number that is none of its values is refused with one error.
#include <gtest/gtest.h>

#include "engine/content/ContentLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"

using namespace engine;

// Walks the component registry and, for each enum field of a type that can be created, loads a
// one-object template that sets the field to a number outside the enum. The load must fail with an
// error naming the field and the number. New enum fields are covered as soon as they are
// registered.
TEST(ContentEnumTest, NumbersOutsideEveryEnumAreRefused) {
    int checked = 0;
    for (const ComponentType* type : Registry::All()) {
        if (!type->Create) continue;
        for (const FieldInfo& f : type->Fields) {
            if (f.Kind != FieldKind::Enum) continue;
            SCOPED_TRACE(type->Name + "." + f.Name);
            EXPECT_FALSE(f.EnumNames.empty()) << "content could not check its numbers";
            for (int bad : {99, -7}) {
                bool valid = false;
                for (auto& [name, value] : f.EnumNames) valid = valid || value == bad;
                // An enum may really use 99 or -7, and then that probe proves nothing.
                if (valid) continue;
                Scene scene;
                LogCapture log;
                ContentLoader loader(scene);
                auto r = loader.LoadTemplateText(R"({"objects":[{"id":"x","components":[{"type":")" + type->Name +
                                                     R"(",")" + f.Name + "\":" + std::to_string(bad) + "}]}]}",
                                                 "enum_probe");
                ASSERT_FALSE(r);
                EXPECT_NE(r.Error().find("field '" + f.Name + "': value " + std::to_string(bad) +
                                         " is not one of the enum's values"),
                          std::string::npos)
                    << r.Error();
            }
            ++checked;
        }
    }
    // With no components registered the loops would pass without checking anything; this count
    // prevents that.
    EXPECT_GE(checked, 6) << "the game's enum fields are linked in";
}
