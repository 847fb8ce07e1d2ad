/*
 * Checks how opening a window fails and how it succeeds. The failure cases change the display
 * variables through a guard or ask for a zero width, and look at the error text. The last test
 * needs a real display: it opens a hidden window, renders an empty list and reads the background
 * colour back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/WindowContext.h"

using namespace engine;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    // The old value is copied into a string before the change, since the pointer from getenv may
    // not outlast setenv. A null value removes the variable.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard() {
        // Goes backwards so that a name set twice ends with its oldest value. With A changed to B
        // and then C, B is restored first and A last.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    // An empty optional means the variable was not set, which differs from being set to an empty
    // string.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

}  // namespace

TEST(WindowContextTest, NoDisplaySaysSo) {
    // Table: X11 pointed at a server that is not there; and no display at all, where
    // SDL would fall back to its invisible offscreen driver.
    struct Case {
        const char* Driver;
        const char* Display;
    } cases[] = {{"x11", ":97"}, {nullptr, nullptr}};
    for (const Case& c : cases) {
        // Lives inside the loop, so one case is undone before the next begins.
        EnvGuard env;
        env.Set("SDL_VIDEODRIVER", c.Driver);
        env.Set("DISPLAY", c.Display);
        env.Set("WAYLAND_DISPLAY", nullptr);
        auto w = WindowContext::Create({.Hidden = true});
        ASSERT_FALSE(w) << (c.Driver ? c.Driver : "default");
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(w.Error().rfind("no display", 0), 0u) << w.Error();
    }
}

TEST(WindowContextTest, RejectsAbsurdSizes) {
    auto w = WindowContext::Create({.Width = 0, .Height = 1280});
    ASSERT_FALSE(w);
    EXPECT_NE(w.Error().find("0x1280"), std::string::npos);
}

TEST(WindowContextTest, OpensAPortraitWindowWhenThereIsADisplay) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    auto w = WindowContext::Create({.Hidden = true});
    ASSERT_TRUE(w) << w.Error();
    PixelSize d = w.Value()->DrawableSize();
    EXPECT_GT(d.Width, 0);
    EXPECT_GT(d.Height, d.Width) << "portrait";
    // Declared after the window, so the renderer is destroyed first.
    auto r = Renderer::Create(*w.Value());
    ASSERT_TRUE(r) << r.Error();
    DrawList list;
    // Nothing else is in the list, so the middle pixel has to show the background.
    list.MainCamera.Background = Color::Red();
    r.Value()->Render(list);
    Image img = w.Value()->ReadPixels();
    ASSERT_EQ(img.Width, d.Width);
    EXPECT_GT(img.At(d.Width / 2, d.Height / 2).r, 0.9f);
    w.Value()->Present();
}
