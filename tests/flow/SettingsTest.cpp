// The vibration, sound and music toggles.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "flow/MusicButton.h"
#include "flow/SoundButton.h"
#include "flow/VibrationButton.h"
#include "tests/engine/platform/TempDir.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;

namespace {

using SettingsTest = flowtest::FlowFixture;

// The setting starts out unset, so the first picture shows the default, and each click must change
// both the stored value and the picture.
TEST_F(SettingsTest, VibrationButtonTogglesTheSettingAndItsPicture) {
    auto* o = Make("Vibration");
    auto* image = o->AddComponent<ui::Image>();
    auto* button = o->AddComponent<ui::Button>();
    // The toggle is woken only after its image and sprite names are set, so that it starts with
    // its references in place.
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
    // Three clicks go off, on and off again, which covers both directions and a return to a value
    // that was stored before.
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
    // The gate reads the setting anew whenever it is asked, so a click takes effect on the audio
    // without the button passing the value on.
    audio::SetGate([] { return GamePrefs::GetSound(); });
    audio::BeginRecording();
    struct Step {
        bool stored;
        const char* picture;
    };
    for (Step s : {Step{false, "ui/sound_off"}, Step{true, "ui/sound_on"}, Step{false, "ui/sound_off"}}) {
        audio::Play("win");  // a long sound, still ringing at the click
        // A tenth of a second is rendered before the click, so the sound is already under way when
        // the setting changes.
        audio::AdvanceRecording(0.1f);
        button->Click();
        EXPECT_EQ(GamePrefs::GetSound(), s.stored);
        EXPECT_EQ(image->Sprite, s.picture);
        EXPECT_EQ(audio::SoundOn(), s.stored);
    }
    // Switched off: what was playing has faded within a few milliseconds.
    TempDir dir;
    std::string path = (dir / "sound-toggle.wav").string();
    // The recording runs 0.05 s past the last click, which switched the sound off; this stretch is
    // what the check at the end reads.
    audio::AdvanceRecording(0.05f);
    ASSERT_TRUE(audio::WriteRecording(path));
    audio::EndRecording();
    audio::SetGate(nullptr);
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(f), {}};
    // A 44-byte header and 1000 samples of two bytes must be there, or the range counted back from
    // the end would begin inside the header or before the data.
    ASSERT_GT(bytes.size(), 44u + 2 * 1000u);
    // 1000 samples at 48000 a second are the last 21 ms or so of the 50 ms after the click, which
    // leaves the fade about 29 ms to reach exact zero.
    EXPECT_TRUE(std::all_of(bytes.end() - 2 * 1000, bytes.end(), [](char c) { return c == 0; }));
}

// Records about 3.5 s with the music on until 1 s, off until 2.5 s and on again to the end, with
// one click sound at 2 s, then measures how loud each stretch is.
TEST_F(SettingsTest, MusicButtonTogglesTheMusicAloneAndItsPicture) {
    auto* o = Make("Music");
    auto* image = o->AddComponent<ui::Image>();
    auto* button = o->AddComponent<ui::Button>();
    scene->HoldAwake(true);
    auto* toggle = o->AddComponent<MusicButton>();
    toggle->img = image;
    toggle->OnSprite = "ui/music_on";
    toggle->OffSprite = "ui/music_off";
    scene->HoldAwake(false);
    scene->AwakeAll(o);
    Frame();
    EXPECT_EQ(image->Sprite, "ui/music_on") << "never set reads as on";
    ASSERT_TRUE(audio::LoadMusic(std::string(BURROW_CONTENT_DIR) + "/music"));
    // The music has a gate of its own beside the one for sounds, which is why an effect can be
    // heard while the music is off.
    audio::SetMusicGate([] { return GamePrefs::GetMusic(); });
    audio::BeginRecording();
    // The game's view asks for its piece every frame; here every 0.1 s.
    auto play = [](float seconds) {
        for (float t = 0; t < seconds; t += 0.1f) {
            // The piece is asked for even while the setting is off, so silence has to come from
            // the gate, and switching on needs no other call to bring the music back.
            audio::SetMusic("world1");
            audio::AdvanceRecording(0.1f);
        }
    };
    play(1);
    button->Click();
    EXPECT_FALSE(GamePrefs::GetMusic());
    EXPECT_TRUE(GamePrefs::GetSound()) << "the sound setting stays as it was";
    EXPECT_EQ(image->Sprite, "ui/music_off");
    play(1);
    audio::Play("click");  // the effects play on
    play(0.5f);
    button->Click();
    EXPECT_TRUE(GamePrefs::GetMusic());
    EXPECT_EQ(image->Sprite, "ui/music_on");
    play(1);
    TempDir dir;
    std::string path = (dir / "music-toggle.wav").string();
    ASSERT_TRUE(audio::WriteRecording(path));
    audio::EndRecording();
    // The gate outlives the test's objects, so it is taken off before the next test runs.
    audio::SetMusicGate(nullptr);
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(f), {}};
    std::vector<int16_t> s;
    // Samples start after the 44-byte header, low byte first. Going through uint8_t keeps a
    // negative char from spreading its sign over the other byte: 0x18 and 0xFC give 0xFC18, which
    // is -1000. A lone last byte is skipped.
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        s.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
    // A window past the end of the data would measure 0 and pass for silence, so the length is
    // checked first.
    ASSERT_GE(s.size(), 48000u * 3);
    // Gives the highest absolute sample between two times in seconds, at 48000 samples a second.
    // Widening to int first lets -32768 become 32768 without overflow.
    auto loud = [&](double from, double to) {
        int most = 0;
        for (size_t i = size_t(from * 48000); i < size_t(to * 48000) && i < s.size(); ++i)
            most = std::max(most, std::abs(int(s[i])));
        return most;
    };
    EXPECT_GT(loud(0.2, 1), 1000) << "the music plays";
    // The window opens 0.4 s after the click at 1 s, to leave the fade out of it, and closes at 2
    // s, where the click sound begins.
    EXPECT_EQ(loud(1.4, 2), 0) << "switched off, it has faded away";
    EXPECT_GT(loud(2, 2.05), 1000) << "while the click sounds";
    EXPECT_GT(loud(3, 3.5), 1000) << "switched on, it plays again";
}

}  // namespace
