// The vibration and sound toggles.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "flow/SoundButton.h"
#include "flow/VibrationButton.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;

namespace {

using SettingsTest = flowtest::FlowFixture;

TEST_F(SettingsTest, VibrationButtonTogglesTheSettingAndItsPicture) {
    auto* o = Make("Vibration");
    auto* image = o->AddComponent<ui::Image>();
    auto* button = o->AddComponent<ui::Button>();
    scene->HoldAwake(true);
    auto* toggle = o->AddComponent<VibrationButton>();
    toggle->img = image;
    toggle->OnSprite = "ui/vibration_on";
    toggle->OffSprtie = "ui/vibration_off";
    scene->HoldAwake(false);
    scene->AwakeAll(o);
    Frame();
    EXPECT_EQ(image->Sprite, "ui/vibration_on") << "never set reads as on";
    struct Step {
        bool stored;
        const char* picture;
    };
    for (Step s : {Step{false, "ui/vibration_off"}, Step{true, "ui/vibration_on"}, Step{false, "ui/vibration_off"}}) {
        button->Click();
        EXPECT_EQ(GamePrefs::GetVibrate(), s.stored);
        EXPECT_EQ(image->Sprite, s.picture);
    }
}

TEST_F(SettingsTest, SoundButtonTogglesTheSettingItsPictureAndWhatPlays) {
    auto* o = Make("Sound");
    auto* image = o->AddComponent<ui::Image>();
    auto* button = o->AddComponent<ui::Button>();
    scene->HoldAwake(true);
    auto* toggle = o->AddComponent<SoundButton>();
    toggle->img = image;
    toggle->OnSprite = "ui/sound_on";
    toggle->OffSprite = "ui/sound_off";
    scene->HoldAwake(false);
    scene->AwakeAll(o);
    Frame();
    EXPECT_EQ(image->Sprite, "ui/sound_on") << "never set reads as on";
    audio::SetGate([] { return GamePrefs::GetSound(); });
    audio::BeginRecording();
    struct Step {
        bool stored;
        const char* picture;
    };
    for (Step s : {Step{false, "ui/sound_off"}, Step{true, "ui/sound_on"}, Step{false, "ui/sound_off"}}) {
        audio::Play("win");  // a long sound, still ringing at the click
        audio::AdvanceRecording(0.1f);
        button->Click();
        EXPECT_EQ(GamePrefs::GetSound(), s.stored);
        EXPECT_EQ(image->Sprite, s.picture);
        EXPECT_EQ(audio::SoundOn(), s.stored);
    }
    // Switched off: what was playing has faded within a few milliseconds.
    std::string path = ::testing::TempDir() + "sound-toggle.wav";
    audio::AdvanceRecording(0.05f);
    ASSERT_TRUE(audio::WriteRecording(path));
    audio::EndRecording();
    audio::SetGate(nullptr);
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(f), {}};
    std::remove(path.c_str());
    ASSERT_GT(bytes.size(), 44u + 2 * 1000u);
    EXPECT_TRUE(std::all_of(bytes.end() - 2 * 1000, bytes.end(), [](char c) { return c == 0; }));
}

}  // namespace
