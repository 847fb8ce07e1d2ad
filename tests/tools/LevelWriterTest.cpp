// The sketch file and the level writer: bad sketches are refused naming the
// file and the field, a sketch survives its own text, and the board data shows
// the pits, rock and channels where the sketch puts them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tools/LevelWriter.h"

using namespace burrow;

namespace {

// Three tests below read this sketch and repeat its numbers, so a change here needs the same
// change in their expectations. The order of the crowds matters as well: the enemy with the guard
// is Crowds[2] and turns up as cell2 in the template, the hunter is cell3 and the boss cell4.
const char* kGood = R"({
 "crowds": [
  {"kind": "base", "x": 32, "y": 8, "count": 5},
  {"kind": "collect", "x": 12, "y": 20, "count": 6},
  {"kind": "enemy", "x": 32, "y": 31, "count": 11, "guard": 5.5},
  {"kind": "enemy", "x": 14, "y": 46, "count": 7, "hunter": true},
  {"kind": "boss", "x": 40, "y": 54, "count": 13}
 ],
 "channels": [[[32, 12], [32, 20], [40, 22]]],
 "rock": [[1, 40, 20, 42]],
 "boulders": [[44, 24]],
 "gates": [{"effect": "Double", "amount": 0, "from": [43, 20], "to": [49, 23]}],
 "budget": 150,
 "hint": [[32, 12], [20, 18]],
 "par": {"cells": 300, "survivors": 2}
})";

TEST(LevelSketchFile, RefusesBadFilesNamingFileAndField) {
    struct Case {
        const char* text;
        const char* says;  // a part of the error after the file's name
    };
    // Several rows break more than one rule, and so fix which error comes first. The unknown
    // "colour" is named although the crowd list is also empty, and a lone base with count 0 is
    // told about its count, not about the enemy it lacks. The x of 63 is refused because crowds
    // must stay off the border ring: on a board of 64 cells that leaves 1..62.
    const Case cases[] = {
        {"{", "not JSON"},
        {"[]", "wants an object"},
        {R"({"rock": []})", "crowds: missing"},
        {R"({"crowds": [], "colour": 1})", "colour: not a sketch field"},
        {R"({"crowds": []})", "crowds: wants the base first"},
        {R"({"crowds": [{"kind": "base", "x": 5, "y": 5, "count": 3}]})", "at least one enemy"},
        {R"({"crowds": [{"kind": "enemy", "x": 5, "y": 5, "count": 3}]})", "crowds[0].kind: the first crowd"},
        {R"({"crowds": [{"kind": "base", "x": 5, "y": 5, "count": 3}, {"kind": "base", "x": 9, "y": 9, "count": 1}]})",
         "crowds[1].kind: the first crowd"},
        {R"({"crowds": [{"kind": "king", "x": 5, "y": 5, "count": 3}]})", "crowds[0].kind: wants base"},
        {R"({"crowds": [{"kind": "base", "x": 63, "y": 5, "count": 3}]})", "crowds[0].x: wants 1..62, not 63"},
        {R"({"crowds": [{"kind": "base", "x": 5, "y": 5, "count": 0}]})", "crowds[0].count: wants 1..999"},
        {R"({"crowds": [{"kind": "base", "x": 5, "y": 5.5, "count": 2}]})", "crowds[0].y: wants a whole number"},
        {R"({"crowds": [{"kind": "base", "x": 5, "y": 5}]})", "crowds[0]: wants x, y and count"},
        {R"({"crowds": [{"kind": "base", "x": 5, "y": 5, "count": 2, "size": 1}]})", "crowds[0].size: not a crowd"},
        {R"({"crowds": [{"kind": "base", "x": 5, "y": 5, "count": 2}, {"kind": "enemy", "x": 9, "y": 9, "count": 1,
             "guard": -1}]})",
         "crowds[1].guard: wants a radius"},
        {R"({"crowds": [{"kind": "base", "x": 5, "y": 5, "count": 2}, {"kind": "enemy", "x": 9, "y": 9, "count": 1,
             "hunter": 1}]})",
         "crowds[1].hunter: wants true or false"},
    };
    for (const Case& c : cases) {
        auto r = ReadSketch(c.text, "levels/bad.json");
        // Stops the test here when a bad text is accepted, since the next lines read the error.
        ASSERT_FALSE(r) << c.text;
        // rfind with position 0 can match only at the very start, so the result is 0 when the
        // error opens with the file's name and npos otherwise.
        EXPECT_EQ(r.Error().rfind("levels/bad.json: ", 0), 0u) << r.Error();
        EXPECT_NE(r.Error().find(c.says), std::string::npos) << "wanted '" << c.says << "' in: " << r.Error();
    }
}

TEST(LevelSketchFile, RefusesBadPartsAfterTheCrowds) {
    // A valid base and enemy, written as a bare member without outer braces, so that each row
    // below can be joined on and the fault lies in the joined part alone.
    const std::string crowds =
        R"("crowds": [{"kind": "base", "x": 5, "y": 5, "count": 2}, {"kind": "enemy", "x": 9, "y": 9, "count": 1}])";
    struct Case {
        const char* rest;
        const char* says;
    };
    // The path in the error leads down to the bad number: channels[0][1][0] is the x of the second
    // point of the first channel, here 70. Limits can depend on earlier values: in the rock [10,
    // 2, 3, 4] the far x is 3, but it may not be below the near x, hence 10..63.
    const Case cases[] = {
        {R"("channels": [[[5, 5]]])", "channels[0]: wants two cells or more"},
        {R"("channels": [[[5, 5], [70, 5]]])", "channels[0][1][0]: wants 1..62"},
        {R"("channels": {})", "channels: wants a list"},
        {R"("rock": [[1, 2, 3]])", "rock[0]: wants [x0, y0, x1, y1]"},
        {R"("rock": [[10, 2, 3, 4]])", "rock[0][2]: wants 10..63"},
        {R"("boulders": [[5]])", "boulders[0]: wants a cell"},
        {R"("gates": [{"effect": "Triple", "from": [1, 1], "to": [2, 2]}])", "gates[0].effect: wants Add"},
        {R"("gates": [{"effect": "Add", "from": [1, 1], "to": [2, 2]}])", "gates[0].amount: Add wants an amount"},
        {R"("gates": [{"effect": "Add", "amount": 2, "from": [1, 1]}])", "gates[0]: wants from and to"},
        {R"("gates": [{"effect": "Add", "amount": 2, "from": [5, 5], "to": [2, 2]}])", "gates[0].to: wants the corner"},
        {R"("budget": 0)", "budget: wants 1..4096"},
        {R"("par": {"cells": 3})", "par: wants"},
        {R"("par": {"cells": -3, "survivors": 1})", "par.cells: wants 0.."},
        {R"("hint": [[1, 1], [1]])", "hint[1]: wants a cell"},
    };
    for (const Case& c : cases) {
        std::string text = "{" + crowds + ", " + c.rest + "}";
        auto r = ReadSketch(text, "s.json");
        ASSERT_FALSE(r) << text;
        // Stricter than the crowd table's check: the file's name and the wanted words are searched
        // for as one string, so the field's path has to follow the name directly.
        EXPECT_NE(r.Error().find(std::string("s.json: ") + c.says), std::string::npos)
            << "wanted '" << c.says << "' in: " << r.Error();
    }
}

TEST(LevelSketchFile, ReadsEveryFieldAndSurvivesItsOwnText) {
    auto r = ReadSketch(kGood, "good.json");
    ASSERT_TRUE(r) << r.Error();
    const LevelSketch& s = r.Value();
    // The count is asserted first because the lines below index up to Crowds[4].
    ASSERT_EQ(s.Crowds.size(), 5u);
    EXPECT_EQ(s.Crowds[0].Kind, SketchCrowd::Base);
    // 5.5 has an exact binary form, so comparing floats for equality is sound here; a radius such
    // as 5.3 would need the same float literal on both sides.
    EXPECT_EQ(s.Crowds[2].GuardRadius, 5.5f);
    EXPECT_TRUE(s.Crowds[3].Hunter);
    EXPECT_EQ(s.Crowds[4].Kind, SketchCrowd::Boss);
    ASSERT_EQ(s.Channels.size(), 1u);
    EXPECT_EQ(s.Channels[0].size(), 3u);
    EXPECT_EQ(s.Gates[0].Effect, "Double");
    EXPECT_EQ(s.DigBudget, 150);
    EXPECT_EQ(s.HintStroke.size(), 2u);
    EXPECT_EQ(s.ParCells, 300);
    EXPECT_EQ(s.ParSurvivors, 2);
    // Written and read again, it writes the same text and the same level.
    std::string text = SketchJson(s);
    auto again = ReadSketch(text, "again.json");
    ASSERT_TRUE(again) << again.Error() << "\n" << text;
    // The text is compared with the writer's own first output, not with kGood, whose spacing and
    // field order the writer need not keep.
    EXPECT_EQ(SketchJson(again.Value()), text);
    // A field that SketchJson left out would be missing from both texts and go unnoticed above.
    // Template and board are therefore also compared with those of the first sketch, where such a
    // loss can show. Both calls take the same level number because the template depends on it.
    EXPECT_EQ(LevelTemplateJson(again.Value(), 17), LevelTemplateJson(s, 17));
    EXPECT_EQ(LevelBoardJson(again.Value()), LevelBoardJson(s));
}

TEST(LevelWriter, BoardShowsPitsRockAndChannels) {
    auto r = ReadSketch(kGood, "good.json");
    ASSERT_TRUE(r) << r.Error();
    auto board = nlohmann::json::parse(LevelBoardJson(r.Value()));
    ASSERT_EQ(board["AmountOnRow"], 64);
    const auto& map = board["map"];
    ASSERT_EQ(map.size(), 64u);
    // The map is indexed by x first: each string is one column, and its characters run along y.
    // Swapping the two would look up mirrored cells, for example (41, 10) instead of the rock at
    // (10, 41).
    auto at = [&](int x, int y) { return map[size_t(x)].get<std::string>()[size_t(y)]; };
    struct Case {
        int x, y;
        char is;
    };
    // The cells sit on either side of an edge where they can. Rock [1, 40, 20, 42] includes its
    // far corner, so x 20 is rock and x 21 is sand. The channel's second leg runs from (32, 20) to
    // (40, 22), which puts (36, 21) at its middle. The boss stands at (40, 54): 4 cells away is
    // still pit, 5 is not.
    const Case cases[] = {
        {32, 8, 'o'},  {35, 8, 'o'},  {32, 12, 'o'}, {32, 17, 'o'},  // the base's pit and the channel out of it
        {36, 21, 'o'}, {40, 22, 'o'},                                // the channel's second leg
        {10, 41, '#'}, {1, 40, '#'},  {20, 42, '#'},                 // the rock band, corners included
        {21, 41, '.'}, {50, 50, '.'}, {44, 24, '.'},                 // sand, and under the boulder (it blocks at play)
        {0, 8, '.'},   {63, 30, '.'},                                // the border ring is never dug
        {40, 54, 'o'}, {44, 54, 'o'}, {45, 54, '.'},                 // the boss's pit: radius 4.5
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.is) << "cell " << c.x << ", " << c.y;
}

TEST(LevelWriter, TemplateCarriesTheSketchsMechanics) {
    auto r = ReadSketch(kGood, "good.json");
    ASSERT_TRUE(r) << r.Error();
    auto doc = nlohmann::json::parse(LevelTemplateJson(r.Value(), 17));
    const auto& objects = doc["objects"][0]["children"];
    EXPECT_EQ(doc["objects"][0]["name"], "Level17");
    // Objects are looked up by id, so their order in the template is free to change. Operator []
    // adds an empty entry for an unknown id, which is why the check for the stakes uses count
    // instead.
    std::map<std::string, nlohmann::json> byId;
    for (const auto& o : objects) byId[o["id"].get<std::string>()] = o;
    EXPECT_EQ(byId["loader"]["components"][0]["Data"], "level17");
    EXPECT_EQ(byId["brush"]["components"][0]["DigBudget"], 150);
    EXPECT_EQ(byId["cell2"]["components"][0]["GuardRadius"], 5.5);
    EXPECT_TRUE(byId.count("cell2_stakes"));
    EXPECT_EQ(byId["cell3"]["components"][0]["Hunter"], true);
    EXPECT_EQ(byId["gate0"]["components"][0]["Effect"], "Double");
    EXPECT_EQ(byId["boulder0"]["components"].back()["type"], "AddBlockingGameObject");
    // The boss's count in the sketch, 13, is written as its health.
    EXPECT_EQ(byId["cell4_crowd"]["components"].back()["Health"], 13);
    const auto& goal = byId["finish"]["components"][0];
    EXPECT_EQ(goal["Boss"], true);
    EXPECT_EQ(goal["ParCells"], 300);
    EXPECT_EQ(goal["ParSurvivors"], 2);
    const auto& cells = byId["controllers"]["components"][0]["AnotherCells"];
    // The list holds the crowds after the first, in sketch order; the base, at index 0, is not
    // among them.
    EXPECT_EQ(cells, nlohmann::json({"cell1", "cell2", "cell3", "cell4"}));
    // The same sketch and number give the same bytes; the scenery follows the number.
    EXPECT_EQ(LevelTemplateJson(r.Value(), 17), LevelTemplateJson(r.Value(), 17));
    EXPECT_NE(LevelTemplateJson(r.Value(), 17), LevelTemplateJson(r.Value(), 18));
    // Levels past the list are written too, up to the last level number there is.
    auto last = nlohmann::json::parse(LevelTemplateJson(r.Value(), 2147483647));
    // This is the largest 32-bit signed int, so the name also shows that the number is written out
    // whole, with no wrap to a negative value.
    EXPECT_EQ(last["objects"][0]["name"], "Level2147483647");
}

}  // namespace
