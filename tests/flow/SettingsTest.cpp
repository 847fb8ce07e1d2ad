// The vibration, sound and music toggles, the page scroller and the gradient blend.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "flow/Gradient.h"
#include "flow/MusicButton.h"
#include "flow/ScroolHelper.h"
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
    audio::SetMusicGate([] { return GamePrefs::GetMusic(); });
    audio::BeginRecording();
    // The game's view asks for its piece every frame; here every 0.1 s.
    auto play = [](float seconds) {
        for (float t = 0; t < seconds; t += 0.1f) {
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
    std::string path = ::testing::TempDir() + "music-toggle.wav";
    ASSERT_TRUE(audio::WriteRecording(path));
    audio::EndRecording();
    audio::SetMusicGate(nullptr);
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(f), {}};
    std::remove(path.c_str());
    std::vector<int16_t> s;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        s.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
    ASSERT_GE(s.size(), 48000u * 3);
    auto loud = [&](double from, double to) {
        int most = 0;
        for (size_t i = size_t(from * 48000); i < size_t(to * 48000) && i < s.size(); ++i)
            most = std::max(most, std::abs(int(s[i])));
        return most;
    };
    EXPECT_GT(loud(0.2, 1), 1000) << "the music plays";
    EXPECT_EQ(loud(1.4, 2), 0) << "switched off, it has faded away";
    EXPECT_GT(loud(2, 2.05), 1000) << "while the click sounds";
    EXPECT_GT(loud(3, 3.5), 1000) << "switched on, it plays again";
}

class ScrollerTest : public flowtest::FlowFixture {
protected:
    // A canvas with a full-screen scroll view of `pages` pages, its scrollbar
    // and the next and back buttons.
    void Build(int pages) {
        auto* canvas = Make("Canvas");
        canvas->AddComponent<ui::Canvas>();
        auto* view = Make("View", canvas);
        auto* viewRect = view->AddComponent<ui::RectTransform>();
        viewRect->AnchorMin = {0, 0};
        viewRect->AnchorMax = {1, 1};
        viewRect->Size = {0, 0};
        view->AddComponent<ui::Image>();
        content = Make("Content", view);
        auto* contentRect = content->AddComponent<ui::RectTransform>();
        contentRect->AnchorMin = contentRect->AnchorMax = {0, 0.5f};
        contentRect->Pivot = {0, 0.5f};
        contentRect->Size = {720.0f * pages, 1280};
        for (int i = 0; i < pages; ++i) Make("Page" + std::to_string(i), content);
        // Along the bottom edge: bar in the middle, back left, next right.
        auto bottom = [&](const char* name, float x, float width) {
            auto* o = Make(name, canvas);
            auto* r = o->AddComponent<ui::RectTransform>();
            r->AnchorMin = r->AnchorMax = {0, 0};
            r->Pivot = {0, 0};
            r->Offset = {x, 0};
            r->Size = {width, 60};
            return o;
        };
        auto* barObject = bottom("Scrollbar", 160, 400);
        Bar = barObject->AddComponent<ui::Scrollbar>();
        auto* next = bottom("Next", 600, 120);
        Next = next->AddComponent<ui::Button>();
        auto* back = bottom("Back", 0, 120);
        Back = back->AddComponent<ui::Button>();

        scene->HoldAwake(true);
        auto* scroll = view->AddComponent<ui::ScrollRect>();
        scroll->Content = content;
        scroll->HorizontalScrollbar = Bar;
        Helper = view->AddComponent<UI::ScroolHelper>();
        Helper->_Scroolbar = barObject;
        Helper->Content = content;
        Helper->nextButton = next;
        Helper->backButton = back;
        scene->HoldAwake(false);
        scene->AwakeAll(view);
        Next->OnClick.AddListener(Helper, &UI::ScroolHelper::ClickNext);
        Back->OnClick.AddListener(Helper, &UI::ScroolHelper::ClickBackword);
        Helper->PageChanged.Add([this](int page) { Changes.push_back({page, Helper->curentPage}); });
        Frames(3);  // past the preparation's 0.02 s
    }

    // Ends a drag at the current scrollbar value without a flick.
    void ReleaseAt(float value) {
        Bar->SetValue(value);
        Helper->OnDrag({});
        Helper->OnEndDrag({});
    }

    struct Change {
        int page;
        int curentPageDuringCall;
        bool operator==(const Change&) const = default;
    };
    std::vector<Change> Changes;
    GameObject* content = nullptr;
    ui::Scrollbar* Bar = nullptr;
    ui::Button* Next = nullptr;
    ui::Button* Back = nullptr;
    UI::ScroolHelper* Helper = nullptr;
};

TEST_F(ScrollerTest, FivePagesArePlacedEvenly) {
    Build(5);
    EXPECT_EQ(Helper->pagesNum, 5);
    EXPECT_FLOAT_EQ(Helper->PageDistance(), 0.25f);
    EXPECT_EQ(Helper->PagePositions(), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
}

TEST_F(ScrollerTest, SlowDragSnapsToTheNearestPageTellingBeforeTheChange) {
    Build(5);
    ReleaseAt(0.6f);
    float last = Bar->Value;
    int frames = 0;
    while (Helper->RunningRoutineCount() > 0 && frames < 500) {
        Frame();
        ++frames;
        EXPECT_LE(Bar->Value, last) << "moves a tenth of the way towards 0.5 each frame";
        last = Bar->Value;
    }
    EXPECT_FLOAT_EQ(Bar->Value, 0.5f);
    EXPECT_EQ(Helper->curentPage, 2);
    EXPECT_EQ(Changes, (std::vector<Change>{{2, 0}})) << "told once, while curentPage was still 0";
    EXPECT_TRUE(Next->Interactable && Back->Interactable) << "a snap leaves the buttons";
}

TEST_F(ScrollerTest, ReleaseHalfwayBetweenPagesWaitsWithoutMoving) {
    Build(5);
    ReleaseAt(0.625f);
    Frames(120);
    EXPECT_FLOAT_EQ(Bar->Value, 0.625f);
    EXPECT_EQ(Helper->RunningRoutineCount(), 1) << "still waiting for a page";
    EXPECT_TRUE(Changes.empty());
    Next->Click();  // a click stops it and moves on from page 0
    Frames(60);
    EXPECT_EQ(Helper->curentPage, 1);
}

TEST_F(ScrollerTest, FlickRightOnTheFirstPageOnlyUpdatesTheButtons) {
    Build(5);
    Input::SetPointer(true, {300, 600});
    Frame();
    Helper->OnBeginDrag({});
    Helper->OnDrag({});
    Input::SetPointer(false, {320, 600});  // released 20 px further right
    Frame();
    Helper->OnEndDrag({});
    EXPECT_FALSE(Back->Interactable);
    EXPECT_TRUE(Next->Interactable);
    Frames(30);
    EXPECT_EQ(Helper->curentPage, 0);
    EXPECT_FLOAT_EQ(Bar->Value, 0);
}

TEST_F(ScrollerTest, FlickLeftGoesToTheNextPage) {
    Build(5);
    Input::SetPointer(true, {300, 600});
    Frame();
    Helper->OnDrag({});
    Input::SetPointer(false, {300, 620});  // straight up counts as next
    Frame();
    Helper->OnEndDrag({});
    Frames(60);
    EXPECT_EQ(Helper->curentPage, 1);
    EXPECT_FLOAT_EQ(Bar->Value, 0.25f);
}

TEST_F(ScrollerTest, PageMoveCoversAFifthOfTheWayPerFrameAndTellsAfterTheChange) {
    Build(5);
    Next->Click();
    EXPECT_FLOAT_EQ(Bar->Value, 0.05f) << "the first step runs inside the click";
    int frames = 0;
    float expected = 0.05f;
    while (Bar->Value != 0.25f && frames < 100) {
        Frame();
        ++frames;
        expected += (0.25f - expected) * 0.2f;
        if (0.25f - expected >= 0.001f) {
            EXPECT_NEAR(Bar->Value, expected, 1e-5f);
        }
    }
    EXPECT_EQ(frames, 24);  // 0.25 * 0.8^25 < 0.001 for the first time
    EXPECT_EQ(Changes, (std::vector<Change>{{1, 1}}));
    EXPECT_EQ(Helper->RunningRoutineCount(), 1);
    Frame();
    EXPECT_EQ(Helper->RunningRoutineCount(), 0) << "ends one frame after arriving";
}

TEST_F(ScrollerTest, NextOnTheLastPageDisablesNextAndStays) {
    Build(5);
    for (int i = 0; i < 4; ++i) {
        Next->Click();
        Frames(40);
    }
    EXPECT_EQ(Helper->curentPage, 4);
    EXPECT_FALSE(Next->Interactable);
    EXPECT_FALSE(Next->Click()) << "disabled";
    Helper->ClickNext();
    Frames(10);
    EXPECT_EQ(Helper->curentPage, 4);
    EXPECT_FLOAT_EQ(Bar->Value, 1);
    EXPECT_FALSE(Next->Interactable);
    EXPECT_TRUE(Back->Interactable);
    Back->Click();
    Frames(40);
    EXPECT_EQ(Helper->curentPage, 3);
    EXPECT_TRUE(Next->Interactable);
}

TEST_F(ScrollerTest, FingerDragThroughTheCanvasScrollsAndSnaps) {
    Build(5);
    float x = 600;
    Input::SetPointer(true, {x, 640});
    Frame();
    while (x > 200) {  // slow: 5 px a frame
        x -= 5;
        Input::SetPointer(true, {x, 640});
        Frame();
    }
    // The drag begins 10 px from the press; from there the content follows the finger.
    EXPECT_NEAR(Bar->Value, 390.0f / 2880.0f, 1e-4f);
    Input::SetPointer(false, {x, 640});
    Frames(120);
    EXPECT_EQ(Helper->curentPage, 1);
    EXPECT_FLOAT_EQ(Bar->Value, 0.25f);
    EXPECT_FLOAT_EQ(content->GetComponent<ui::RectTransform>()->Rect().X, -720.0f) << "page 1 fills the view";
}

TEST_F(ScrollerTest, FewPagesAndAnEarlyDragStayInRange) {
    Build(1);
    EXPECT_EQ(Helper->pagesNum, 1);
    ReleaseAt(1.0f);
    Frames(200);
    EXPECT_FLOAT_EQ(Bar->Value, 0) << "a single page takes every value";
    Helper->ClickNext();
    Helper->ClickBackword();
    Frames(5);
    EXPECT_EQ(Helper->curentPage, 0);

    scene->Clear();
    Changes.clear();
    auto* o = Make("Early");
    for (int i = 0; i < 3; ++i) Make("Page", o);
    auto* bar = Make("Bar")->AddComponent<ui::Scrollbar>();
    auto* next = Make("Next")->AddComponent<ui::Button>();
    scene->HoldAwake(true);
    auto* h = o->AddComponent<UI::ScroolHelper>();
    h->Content = o;
    h->_Scroolbar = bar->gameObject();
    h->nextButton = next->gameObject();
    scene->HoldAwake(false);
    scene->AwakeAll(o);
    Frame();
    h->ClickNext();  // inside the first 0.02 s: the pages are measured at once
    EXPECT_TRUE(next->Interactable) << "page 1 of 3 is not the last";
    Frames(60);
    EXPECT_EQ(h->pagesNum, 3);
    EXPECT_EQ(h->curentPage, 1);
    EXPECT_FLOAT_EQ(bar->Value, 0.5f);
}

ui::Gradient gradient(std::vector<std::pair<Color, float>> colors, std::vector<std::pair<float, float>> alphas) {
    std::vector<ui::GradientColorKey> c;
    std::vector<ui::GradientAlphaKey> a;
    for (auto [col, t] : colors) c.push_back({col, t});
    for (auto [al, t] : alphas) a.push_back({al, t});
    return ui::Gradient(c, a);
}

TEST(GradientBlend, CollectsKeyTimesInOrderAndBlendsEachChannel) {
    auto a = gradient({{Color::Red(), 0}, {Color(0, 0, 1), 1}}, {{1, 0}, {0.5f, 1}});
    auto b = gradient({{Color::Black(), 0}, {Color::Green(), 0.5f}, {Color::White(), 1}}, {{0, 0}, {1, 1}});
    struct Case {
        bool noAlpha, noColor;
        std::vector<float> times;
    };
    const Case cases[] = {
        {false, false, {0, 1, 0.5f}}, {true, false, {0, 1, 0.5f}}, {false, true, {0, 1}}, {true, true, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.noAlpha << c.noColor);
        ui::Gradient g = Util::Gradient::Lerp(a, b, 0.5f, c.noAlpha, c.noColor);
        ASSERT_EQ(g.ColorKeys().size(), c.times.size());
        ASSERT_EQ(g.AlphaKeys().size(), c.times.size());
        for (size_t i = 0; i < c.times.size(); ++i) {
            float s = c.times[i];
            EXPECT_EQ(g.ColorKeys()[i].Time, s);
            EXPECT_EQ(g.AlphaKeys()[i].Time, s);
            Color want = Color::Lerp(a.Evaluate(s), b.Evaluate(s), 0.5f);
            Color got = g.ColorKeys()[i].Value;
            EXPECT_NEAR(got.r, want.r, 1e-6f);
            EXPECT_NEAR(got.g, want.g, 1e-6f);
            EXPECT_NEAR(got.b, want.b, 1e-6f);
            EXPECT_NEAR(g.AlphaKeys()[i].Alpha, want.a, 1e-6f);
        }
    }
    // At 0.5: a is purple-ish (0.5, 0, 0.5, 0.75), b is green (0, 1, 0, 0.5).
    auto mid = Util::Gradient::Lerp(a, b, 0.5f).ColorKeys()[2].Value;
    EXPECT_NEAR(mid.r, 0.25f, 1e-6f);
    EXPECT_NEAR(mid.g, 0.5f, 1e-6f);
    EXPECT_NEAR(mid.b, 0.25f, 1e-6f);
    EXPECT_NEAR(Util::Gradient::Lerp(a, b, 0.5f).AlphaKeys()[2].Alpha, 0.625f, 1e-6f);
}

TEST(GradientBlend, FactorIsClampedAndTheShortFormsPickTheirFlags) {
    auto a = gradient({{Color::Red(), 0}}, {{1, 0}});
    auto b = gradient({{Color::Green(), 0.25f}}, {{0, 0.75f}});
    EXPECT_EQ(Util::Gradient::Lerp(a, b, 7).ColorKeys()[0].Value, Color::Green());
    EXPECT_EQ(Util::Gradient::Lerp(a, b, -3).ColorKeys()[0].Value, Color::Red());
    auto times = [](const ui::Gradient& g) {
        std::vector<float> t;
        for (auto& k : g.ColorKeys()) t.push_back(k.Time);
        return t;
    };
    EXPECT_EQ(times(Util::Gradient::Lerp(a, b, 0.5f)), (std::vector<float>{0, 0.25f, 0.75f}));
    EXPECT_EQ(times(Util::Gradient::LerpNoAlpha(a, b, 0.5f)), (std::vector<float>{0, 0.25f}));
    EXPECT_EQ(times(Util::Gradient::LerpNoColor(a, b, 0.5f)), (std::vector<float>{0, 0.75f}));
}

}  // namespace
