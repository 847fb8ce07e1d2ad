// Character cells without navigation: characters stand where they are put,
// so arrival depends only on where the test places them.
#include "crowds/CharacterVisual.h"
#include "tests/crowds/CrowdFixture.h"

using namespace engine;
using crowdtest::CrowdFixture;
using Status = CharacterCell::CurentStatus;

namespace {

// Drives walking, eating, arrival and membership of character cells in a scene without navigation,
// so a walk ends only once a test has put a character near enough to the target. A test makes
// characters, lists them in cells, lets a frame pass so that they start, and then calls GoToCell,
// which takes its first look inside the call and later ones frame by frame. Both arrival distances
// are static and shared by all cells, so the destructor puts them back to 5 after each test, even
// one that an assertion ended early.
class CharacterCellTest : public CrowdFixture {
protected:
    ~CharacterCellTest() override {
        CharacterCell::DistanceToCollect = 5.0f;
        CharacterCell::DistanceToFight = 5.0f;
    }
};

TEST_F(CharacterCellTest, ArrivalDistanceIsStrictAndDependsOnTheTargetType) {
    struct Case {
        const char* name;
        CharacterType target;
        float distance;
        float toCollect, toFight;
        bool arrives;
    };
    // The comparison is a strict less-than: 5.0 against 5 stays in Move, 4.99 arrives. The lowered
    // rows tell the two limits apart: with collect 3 and fight 5, a collectable at 4.99 is still
    // too far while an enemy at the same place is reached.
    const Case cases[] = {
        {"enemy at 5.0", CharacterType::Enemy, 5.0f, 5, 5, false},
        {"enemy at 4.99", CharacterType::Enemy, 4.99f, 5, 5, true},
        {"collectable at 5.0", CharacterType::Collectable, 5.0f, 5, 5, false},
        {"collectable at 4.99", CharacterType::Collectable, 4.99f, 5, 5, true},
        {"collectable, collect distance lowered", CharacterType::Collectable, 4.99f, 3, 5, false},
        {"enemy, collect distance lowered", CharacterType::Enemy, 4.99f, 3, 5, true},
        {"collectable, fight distance lowered", CharacterType::Collectable, 4.99f, 5, 3, true},
        {"none uses the fight distance", CharacterType::None, 4.99f, 5, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->Clear();
        CharacterCell::DistanceToCollect = c.toCollect;
        CharacterCell::DistanceToFight = c.toFight;
        auto me = MakeCharacter({0, 0, 0});
        auto* base = MakeCell(CharacterType::Player, {0, 0, 0}, {me});
        auto* target = MakeCell(c.target, {c.distance, 0, 0}, {});
        Frame();
        base->GoToCell(target);
        // Arrival in the very call: the routine's first step looks at the first character.
        Status expected = !c.arrives                               ? Status::Move
                          : c.target == CharacterType::Collectable ? Status::Free  // eaten at once
                                                                   : Status::Waithing;
        EXPECT_EQ(base->curentStatus, expected);
        Frames(5);
        EXPECT_EQ(base->curentStatus, expected) << "nobody moves, so nothing changes later";
    }
}

TEST_F(CharacterCellTest, OneCharacterIsExaminedPerFrameInListOrder) {
    std::vector<Character> crowd;
    for (int i = 0; i < 10; ++i) crowd.push_back(MakeCharacter({-20.f - i, 0, 0}));
    // The first nine are 20 to 28 away from the target and this one is 1 away, so the moment of
    // arrival shows exactly when index 9 is looked at.
    crowd[9].Object->transform()->SetPosition({-1, 0, 0});  // only the tenth is inside
    auto* base = MakeCell(CharacterType::Player, {-20, 0, 0}, crowd);
    // A target of type None is neither eaten nor fought, so the status rests at Waithing after
    // arrival and can be read.
    auto* target = MakeCell(CharacterType::None, {0, 0, 0}, {});
    Frame();
    base->GoToCell(target);  // examines the first character now
    // The call took index 0, so frames 1 to 8 take indexes 1 to 8 and the ninth takes index 9. A
    // walk that looked at the whole list at once would already have arrived here.
    for (int frame = 1; frame <= 8; ++frame) {
        Frame();  // examines character `frame` at the end of this frame
        ASSERT_EQ(base->curentStatus, Status::Move) << "frame " << frame;
    }
    Frame();  // the tenth: arrival and its callback in that step
    EXPECT_EQ(base->curentStatus, Status::Waithing);
    EXPECT_EQ(base->RunningRoutineCount(), 1) << "waits one more frame before it ends";
    Frame();
    EXPECT_EQ(base->RunningRoutineCount(), 0);
}

TEST_F(CharacterCellTest, WalksCycleThroughTheListUntilSomeoneArrives) {
    std::vector<Character> crowd = {MakeCharacter({-20, 0, 0}), MakeCharacter({-21, 0, 0})};
    auto* base = MakeCell(CharacterType::Player, {-20, 0, 0}, crowd);
    auto* target = MakeCell(CharacterType::None, {0, 0, 0}, {});
    Frame();
    base->GoToCell(target);
    // With two characters, frame n looks at index n % 2. Frame 7 ends on index 1, so the move made
    // after it is first seen in frame 8.
    Frames(7);  // three and a half walks over the list
    EXPECT_EQ(base->curentStatus, Status::Move);
    crowd[0].Object->transform()->SetPosition({-2, 0, 0});
    Frame();  // frame 8 looks at the first character again
    EXPECT_EQ(base->curentStatus, Status::Waithing);
}

TEST_F(CharacterCellTest, EatingTakesTheCrowdOverAndEmptiesTheEatenCell) {
    auto me = MakeCharacter({0, 0, 0});
    std::vector<Character> others = {MakeCharacter({1, 0, 0}), MakeCharacter({2, 0, 0})};
    // Only the first collected character has a visual, so only it is recoloured.
    Authored([&](std::vector<GameObject*>&) {
        auto* r = others[0].Object->AddComponent<FigureRenderer>();
        auto* v = others[0].Object->AddComponent<CharacterVisual>();
        v->renderer = r;
        v->PlayerMaterialMaterial = Color{0, 0, 1, 1};
        others[0].Controller->VisualEvect = v;
        // A renderer without a visual: its colour has to stay white, which shows that recolouring
        // goes through VisualEvect.
        others[1].Object->AddComponent<FigureRenderer>();
    });
    auto* base = MakeCell(CharacterType::Player, {0, 0, 0}, {me});
    auto* food = MakeCell(CharacterType::Collectable, {3, 0, 0}, others);
    auto* empty = MakeCell(CharacterType::Collectable, {4, 0, 0}, {});
    int eaten = 0;
    base->EatAnotherCell.AddListener([&] { ++eaten; });
    Frame();
    // Writes cell and type into the listed characters, so the checks below can see the cell change
    // from food to base while the type stays.
    base->SetCharacters();
    food->SetCharacters();

    base->GoToCell(food);  // within 5: arrives and eats at once
    EXPECT_EQ(base->curentStatus, Status::Free);
    // An assert, because the next lines index up to 2. One own character comes first, then the two
    // eaten ones in their old order.
    ASSERT_EQ(base->CharacterCount(), 3);
    EXPECT_EQ(base->CurentCharacters[1].Get(), others[0].Controller);
    EXPECT_EQ(base->CurentCharacters[2].Get(), others[1].Controller);
    for (auto& c : others) {
        EXPECT_EQ(c.Controller->Cells.Get(), base);
        EXPECT_EQ(c.Controller->CurentType, CharacterType::Collectable) << "a collected character keeps its type";
    }
    EXPECT_EQ(others[0].Object->GetComponent<FigureRenderer>()->Color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(others[1].Object->GetComponent<FigureRenderer>()->Color, Color::White());
    EXPECT_EQ(food->CellType, CharacterType::None);
    EXPECT_EQ(food->curentStatus, Status::Empty);
    EXPECT_EQ(food->CharacterCount(), 0);
    // One light impact for each collected character, one medium impact for the eaten cell.
    EXPECT_EQ(LightImpacts(), 2);
    EXPECT_EQ(MediumImpacts(), 1);
    EXPECT_EQ(eaten, 1);

    // A collectable cell without characters still gives the impact, empties and frees.
    Frames(2);
    // The point is 4 from the character at the origin, within the limit of 5. The medium impacts
    // and the event both go from 1 to 2 although nobody joins, so they belong to the cell and not
    // to its characters.
    base->GoToCell(empty);
    EXPECT_EQ(base->curentStatus, Status::Free);
    EXPECT_EQ(empty->curentStatus, Status::Empty);
    EXPECT_EQ(empty->CellType, CharacterType::None);
    EXPECT_EQ(MediumImpacts(), 2);
    EXPECT_EQ(eaten, 2);
    EXPECT_EQ(base->CharacterCount(), 3);
}

TEST_F(CharacterCellTest, MembershipAndEmptying) {
    auto a = MakeCharacter({0, 0, 0});
    auto b = MakeCharacter({1, 0, 0});
    auto* cell = MakeCell(CharacterType::Enemy, {0, 0, 0}, {a});
    Frame();
    cell->SetCharacters();
    EXPECT_EQ(a.Controller->Cells.Get(), cell);
    EXPECT_EQ(a.Controller->CurentType, CharacterType::Enemy);

    cell->AddCharacter(a.Controller);
    EXPECT_EQ(cell->CharacterCount(), 1) << "listed at most once";
    cell->RemoveCharacter(b.Controller);
    EXPECT_EQ(cell->CharacterCount(), 1) << "removing an unlisted character changes nothing";
    cell->AddCharacter(b.Controller);
    // The list goes from a, b to b alone, so b moves up to index 0.
    cell->RemoveCharacter(a.Controller);
    ASSERT_EQ(cell->CharacterCount(), 1);
    EXPECT_EQ(cell->CurentCharacters[0].Get(), b.Controller);

    cell->AddCharacter(a.Controller);
    // Clears the list but not the link held by the characters. A character's Cells is therefore no
    // proof that the cell still lists it.
    cell->SetEmpty();
    EXPECT_EQ(cell->CellType, CharacterType::None);
    EXPECT_EQ(cell->curentStatus, Status::Empty);
    EXPECT_EQ(cell->CharacterCount(), 0);
    EXPECT_EQ(a.Controller->Cells.Get(), cell) << "former characters still name their cell";
}

TEST_F(CharacterCellTest, ArrivalAtAnEnemyWithoutFightControllerWaitsForGood) {
    auto me = MakeCharacter({0, 0, 0});
    auto foe = MakeCharacter({1, 0, 0});
    auto* base = MakeCell(CharacterType::Player, {0, 0, 0}, {me});
    auto* enemy = MakeCell(CharacterType::Enemy, {1, 0, 0}, {foe});
    Frame();
    // MakeControllers was not called, so the scene has no fight controller. The walk arrives at
    // once, as 1 is less than 5, but no fight starts and nothing releases base from Waithing.
    base->GoToCell(enemy);
    Frames(10);
    EXPECT_EQ(base->curentStatus, Status::Waithing);
    EXPECT_EQ(enemy->curentStatus, Status::Free);
    EXPECT_TRUE(foe.Controller->IsAlive);
}

}  // namespace
