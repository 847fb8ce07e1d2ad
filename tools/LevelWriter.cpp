/*
 * Turns a LevelSketch into the JSON texts of a level and reads and writes the sketch's own JSON.
 * ReadSketch parses and checks text into a sketch and SketchJson writes one back, while
 * LevelBoardJson paints rock, pits and channels into a character grid and LevelTemplateJson builds
 * the object tree that is laid over that grid. The writers build ordered JSON values and hand them
 * to text(), which does its own formatting, so member order in the code is member order in the
 * output. Scenery comes from generators seeded by the level number; the number and order of draws
 * therefore decide the result, and an extra draw shifts what follows it. The writers do not repeat
 * ReadSketch's checks: LevelTemplateJson needs at least one crowd, and its goal and controllers
 * refer to the ids of a base crowd.
 */
#include "tools/LevelWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "tools/LevelSketchRandom.h"

namespace burrow {

namespace {

using Json = nlohmann::ordered_json;

// Cells run 0..63 on both axes and their centres lie on whole world coordinates, so the board
// covers -0.5..63.5 with its middle at 31.5. That 31.5 and the half size 32 are written as plain
// numbers in fitCamera, camera and LevelTemplateJson and have to change along with this.
constexpr int N = 64;
// The board mesh is split into objects part0 to part7; the renderer, the navigation surface and
// the ground top list them through partNames.
constexpr int kParts = 8;
constexpr double kDepth = 0.11;  // world height of one mesh z unit: walls of Down = 6 stand 0.66 high
constexpr double kTop = 6 * kDepth;  // the undug ground's surface
constexpr double kPi = 3.141592653589793;

// Figure heights: tall enough to read at a glance on a phone (a character about
// 30 px on a 720 px wide screen); the boss towers over them.
constexpr double kCharacterLook = 4.5, kBossLook = 12.5;
constexpr double kLabelRoom = 1.5;  // above the tallest figure: its crowd label

// The camera frames the board for every screen: the board spans kWidthFraction
// of the width below the HUD band (kTopInset of the height), seen kPitch
// degrees below the horizon so that trench walls show; the far figures' heads
// and their labels stay clear of the HUD. The engine fits the distance per
// screen size; the written position is the 720 x 1280 fit.
constexpr double kPitch = 46.0, kFov = 25.0;
constexpr double kWidthFraction = 0.96, kTopInset = 0.16, kBottomInset = 0.02;

const std::vector<std::string> kRockColours = {"#8c8884", "#7b7772", "#9a958e", "#85817d"};
const std::vector<std::string> kLeaves = {"#3f8a3a", "#4f9c3c", "#5aa845", "#357a34"};
const std::vector<std::string> kBlossoms = {"#ffffff", "#ffd54a", "#ff8fb1", "#c9a7ff"};
const char* kHunterBadge = "#e0761f";

using CrowdKind = decltype(SketchCrowd::Kind);

// These are the words ReadSketch accepts for kind, so a new kind needs an entry in both places to
// survive a write and a read. The return after the switch serves a value outside the enum.
const char* kindName(CrowdKind k) {
    switch (k) {
        case SketchCrowd::Base: return "base";
        case SketchCrowd::Collect: return "collect";
        case SketchCrowd::Enemy: return "enemy";
        case SketchCrowd::Boss: return "boss";
    }
    return "collect";
}
// LevelTemplateJson asks this for base, collect and enemy crowds; its boss branch spells the
// template name out itself.
const char* templateOf(CrowdKind k) {
    switch (k) {
        case SketchCrowd::Base: return "character_player";
        case SketchCrowd::Collect: return "character_collectable";
        case SketchCrowd::Enemy: return "character";
        case SketchCrowd::Boss: return "boss";
    }
    return "character";
}
// A boss counts as an Enemy cell, and the BossCell flag written beside the type is what tells the
// two apart. The word also forms the object's name when the crowd is neither a guard nor a hunter.
const char* cellTypeOf(CrowdKind k) {
    switch (k) {
        case SketchCrowd::Base: return "Player";
        case SketchCrowd::Collect: return "Collectable";
        case SketchCrowd::Enemy:
        case SketchCrowd::Boss: return "Enemy";
    }
    return "Enemy";
}
// Badge colours tell the kinds apart at a glance, as the characters' colours do up close.
const char* badgeOf(CrowdKind k) {
    switch (k) {
        case SketchCrowd::Base: return "#2f7be0";
        case SketchCrowd::Collect: return "#9c978a";
        case SketchCrowd::Enemy: return "#e0473d";
        case SketchCrowd::Boss: return "#97202c";
    }
    return "#9c978a";
}

// Radius in cells of the pit dug for a crowd. The limits are inclusive: 4 characters get 2.6, 5
// get 3.6, 13 get 4.4. A boss is handled first because its Count is health, not a number of
// figures. The ring of stakes is sized from this too, so a change here moves both.
double pitRadius(const SketchCrowd& c) {
    if (c.Kind == SketchCrowd::Boss) return 4.5;
    if (c.Count <= 4) return 2.6;
    if (c.Count <= 12) return 3.6;
    return 4.4;
}

// Rounds to the nearest of the given decimals, ties to even on the exact
// binary value (as printf does), and back to the nearest double.
double roundTo(double v, int decimals) {
    char buf[64];
    // Going through text makes the result the double nearest to the short decimal, which number()
    // then prints without a tail of digits. An exact tie such as 0.0625 at three decimals gives
    // 0.062, not 0.063.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return std::strtod(buf, nullptr);
}
// Integers stay integers: only fractions are rounded.
Json r3(const Json& v) { return v.is_number_float() ? Json(roundTo(v.get<double>(), 3)) : v; }
// Gives a float even for a whole value, so 2.0 is written "2.0". A plain int argument also lands
// here, because int to double beats the conversion to Json; to keep an integer whole, pass it as
// Json, as rock() does with its x and z.
Json r3(double v) { return Json(roundTo(v, 3)); }
// Whole numbers to the nearest, halves to even.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }

// A float written as its shortest decimal, not as the double it widens to.
double shortDouble(float f) {
    char buf[32];
    // Formats the float itself: 0.1f becomes "0.1" and reads back as the double 0.1, whereas a
    // direct widening would print 0.10000000149011612. to_chars writes no terminator, so one is
    // added before strtod reads the buffer.
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    *res.ptr = 0;
    return std::strtod(buf, nullptr);
}

// --- the JSON text ------------------------------------------------------------------

// A double as its shortest round-trip digits: plain up to 16 digits before the
// point, with ".0" when whole; in exponent form outside that.
std::string number(double v) {
    // Zero is settled first, with its sign kept, so the digits below start with a nonzero one.
    if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
    char buf[64];
    // Scientific form yields the shortest digits and the exponent separately: 1234.5 gives
    // "1.2345e+03", so digits is "12345", exp is 3 and point is 4, and the last return joins
    // "1234" and "5". The value must be finite, since infinity and NaN have no exponent to split
    // at.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, res.ptr);
    size_t e = s.find('e');
    int exp = std::atoi(s.c_str() + e + 1);
    bool negative = s[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    int point = exp + 1;  // digits before the decimal point
    std::string out = negative ? "-" : "";
    // The plain form covers exponents -4 to 15. 0.00025 has exponent -4 and point -3 and stays
    // "0.00025"; 0.000025 has point -4 and becomes "2.5e-05". At the upper end 1e15 is written out
    // in full and 1e16 becomes "1e+16".
    if (point > 16 || point <= -4) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char ebuf[16];
        std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        return out + ebuf;
    }
    // Below one, -point zeros stand between the decimal point and the digits: 0.05 has point -1
    // and gives "0." + "0" + "5".
    if (point <= 0) return out + "0." + std::string(size_t(-point), '0') + digits;
    // The digits end before the decimal point, so zeros fill the gap: 300 has the single digit "3"
    // and point 3, giving "300.0". The ".0" keeps the value a float for whoever reads the file.
    if (int(digits.size()) <= point) return out + digits + std::string(size_t(point) - digits.size(), '0') + ".0";
    return out + digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
}

void dumpString(const std::string& s, std::string& out) {
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += char(c);
        else if (c == '\n') out += "\\n";
        else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else out += char(c);
    }
    out += '"';
}

// Looks at direct members only, which is enough: a container whose members are all scalars is a
// leaf of the tree.
bool holdsContainers(const Json& v) {
    for (auto& item : v)
        if (item.is_structured()) return true;
    return false;
}

// Indented one space a level, every member and item on a line of its own;
// on one line: containers at depth inlineBelow or deeper, and (with
// leavesInline) containers that hold no containers.
void dump(const Json& v, int depth, int inlineBelow, bool leavesInline, std::string& out) {
    // Once a container is flat, whatever it holds is flat as well: by depth because its members
    // lie deeper still, by leavesInline because it then holds no containers. A line break can
    // therefore not appear inside a one-line container.
    const bool flat = depth >= inlineBelow || (leavesInline && v.is_structured() && !holdsContainers(v));
    // Does nothing in a flat container. The separators follow suit: a comma and a space when flat,
    // a bare comma before a line break, so no line ends in a space.
    auto newline = [&](int d) {
        if (flat) return;
        out += '\n';
        out.append(size_t(d), ' ');
    };
    switch (v.type()) {
        case Json::value_t::object: {
            if (v.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            // An ordered_json object iterates in insertion order, so the braces in the builders
            // below fix the layout of the file.
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += flat ? ", " : ",";
                first = false;
                newline(depth + 1);
                dumpString(it.key(), out);
                out += ": ";
                dump(it.value(), depth + 1, inlineBelow, leavesInline, out);
            }
            newline(depth);
            out += '}';
            return;
        }
        case Json::value_t::array: {
            if (v.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (auto& item : v) {
                if (!first) out += flat ? ", " : ",";
                first = false;
                newline(depth + 1);
                dump(item, depth + 1, inlineBelow, leavesInline, out);
            }
            newline(depth);
            out += ']';
            return;
        }
        case Json::value_t::string: dumpString(v.get<std::string>(), out); return;
        case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
        // Floats and integers take separate routes, so a Json holding 64 is written "64" and one
        // holding 64.0 is written "64.0". Whether a builder passes an int or a double is therefore
        // visible in the output.
        case Json::value_t::number_float: out += number(v.get<double>()); return;
        case Json::value_t::number_integer: out += std::to_string(v.get<int64_t>()); return;
        case Json::value_t::number_unsigned: out += std::to_string(v.get<uint64_t>()); return;
        default: out += "null"; return;
    }
}

// The default inlineBelow is a depth no document here reaches, so without arguments each non-empty
// container is broken over several lines. The text ends in a newline.
std::string text(const Json& v, int inlineBelow = 1 << 30, bool leavesInline = false) {
    std::string out;
    dump(v, 0, inlineBelow, leavesInline, out);
    return out + "\n";
}

// --- the board --------------------------------------------------------------------

void disc(std::vector<std::string>& grid, double cx, double cy, double r, char ch) {
    // The first index is x and the second y, so the strings are columns. Cells at 0 and 63 are
    // left alone whatever the radius, which keeps an undug rim round the board. With r = 1 a disc
    // on a whole cell marks that cell and its four neighbours; centred halfway between two cells
    // it marks just those two.
    for (int x = 0; x < N; ++x)
        for (int y = 0; y < N; ++y)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && 0 < x && x < N - 1 && 0 < y && y < N - 1)
                grid[size_t(x)][size_t(y)] = ch;
}

// --- the camera -------------------------------------------------------------------

double tallest(const LevelSketch& s) {
    // The height the camera has to leave room for: 12.5 + 1.5 = 14 with a boss, 4.5 + 1.5 = 6 with
    // other crowds, and the label room alone with none.
    double h = 0;
    for (auto& c : s.Crowds) h = std::max(h, c.Kind == SketchCrowd::Boss ? kBossLook : kCharacterLook);
    return h + kLabelRoom;
}

struct V3 {
    double X, Y, Z;
};
// The sum starts from positive zero, so products that are all negative zero cannot make the result
// negative zero.
double dot(const V3& a, const V3& b) { return 0.0 + a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

// The engine's framing (SceneCamera::PoseFor) of the board, worked out the
// same way, step for step: the camera position for a screen.
V3 fitCamera(double height, double width, double screenHeight) {
    const double p = kPitch * (kPi / 180.0);
    // An orthonormal set of view axes. For a pitch of 46 degrees fwd is about (0, -0.72, 0.69):
    // down and towards larger z, which puts high y cells of the board at the far side of the
    // picture.
    const V3 right{1, 0, 0}, up{0, std::cos(p), std::sin(p)}, fwd{0, -std::sin(p), std::cos(p)};
    // Half the picture's height and width at distance 1. At 720 x 1280 hy is tan(12.5 degrees),
    // about 0.222, and hx about 0.125; dividing by them below turns view offsets into screen units
    // running from -1 to 1.
    const double hy = std::tan(kFov * (kPi / 180.0) / 2);
    const double hx = hy * width / screenHeight;
    // Corners of the box to be framed, the board's square from the ground up to height. Bit 0 of
    // the index picks the x side, bit 1 the top, bit 2 the z side; the loop below relies on bit 1
    // to tell ground corners from raised ones.
    V3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = {31.5 + ((i & 1) ? 32 : -32), (i & 2) ? height : 0.0, 31.5 + ((i & 4) ? 32 : -32)};
    // Share of the screen height left between the insets, here 1 - 0.16 - 0.02 = 0.82. The floor
    // keeps the division further down finite if the insets were to take up the whole height.
    const double band = std::max(1 - kTopInset - kBottomInset, 0.05);
    // Middle of that band in screen units. The band runs from -1 + 0.04 = -0.96 to 1 - 0.32 =
    // 0.68, so its middle is 0.02 - 0.16 = -0.14.
    const double targetY = kBottomInset - kTopInset;
    const double reach = N + height;
    // Starts well back from the board's centre along the view direction, about 561 units for a
    // height of 6, so that the corners begin in front of the camera.
    V3 pos{31.5 - fwd.X * reach / hx, -fwd.Y * reach / hx, 31.5 - fwd.Z * reach / hx};
    // A fixed number of corrections with no test for convergence: each pass projects the corners,
    // measures how far the picture is off in size and place, and moves the camera by that much.
    // Perspective makes a single correction inexact, hence the repeats, and the fixed count makes
    // the result repeatable.
    for (int step = 0; step < 24; ++step) {
        std::vector<double> xs, ys;
        double depth = 0;
        for (int k = 0; k < 8; ++k) {
            V3 d{corners[k].X - pos.X, corners[k].Y - pos.Y, corners[k].Z - pos.Z};
            // Holds the depth above zero, so a corner level with or behind the camera neither
            // divides by zero nor flips its sign on screen.
            double z = std::max(dot(d, fwd), 1e-3);
            // Width is measured on the four ground corners, so the board itself fills
            // kWidthFraction; the box's upper corners may reach further out. Height takes in all
            // eight, which keeps the tall figures at the far edge inside the band.
            if (!(k & 2)) xs.push_back(dot(d, right) / z / hx);
            ys.push_back(dot(d, up) / z / hy);
            depth += z / 8;
        }
        auto [xlo, xhi] = std::minmax_element(xs.begin(), xs.end());
        auto [ylo, yhi] = std::minmax_element(ys.begin(), ys.end());
        // How much too large the picture is against the width and the height it may take,
        // whichever is the tighter. Above 1 the camera backs away along fwd: with a mean depth of
        // 200 and a scale of 1.1 it moves back by 20.
        double scale = std::max((*xhi - *xlo) / 2 / kWidthFraction, (*yhi - *ylo) / 2 / band);
        double dx = (*xhi + *xlo) / 2, dy = (*yhi + *ylo) / 2 - targetY;
        // One coordinate of the new position. A screen offset times depth and hx or hy is a
        // distance in the world, so the first two terms slide the camera until the picture is
        // centred and the last one changes its distance.
        auto move = [&](double at, double r, double u, double f) {
            return at + r * dx * depth * hx + u * dy * depth * hy - f * depth * (scale - 1);
        };
        pos = {move(pos.X, right.X, up.X, fwd.X), move(pos.Y, right.Y, up.Y, fwd.Y), move(pos.Z, right.Z, up.Z, fwd.Z)};
    }
    return pos;
}

// The written position comes from fitCamera, and the component carries the same pitch, insets and
// area for other screen sizes. AreaSize must hold the same h that was fitted, or the two framings
// would disagree.
Json camera(const LevelSketch& s) {
    const double h = tallest(s);
    V3 p = fitCamera(h, 720, 1280);
    return {{"id", "camera"},
            {"name", "MainCamera"},
            {"position", {r3(p.X), r3(p.Y), r3(p.Z)}},
            {"rotation", {kPitch, 0, 0}},
            {"components",
             {{{"type", "Camera"},
               {"FieldOfView", kFov},
               {"NearClipPlane", 10},
               {"FarClipPlane", 600},
               {"FrameArea", true},
               {"AreaCenter", {31.5, 0, 31.5}},
               {"AreaSize", {N, h, N}},
               {"Pitch", kPitch},
               {"WidthFraction", kWidthFraction},
               {"TopInset", kTopInset},
               {"BottomInset", kBottomInset}}}}};
}

// --- the board's objects ---------------------------------------------------------------

// Mesh (x, y, z) to board space (x, kDepth * z, y): a mirror, so one scale is negative.
void place(Json& o) {
    // Sets rotation and scale together because neither is right alone. The mirroring turns the
    // triangles' winding round, so a mesh placed this way also needs BackFaces on its renderer, as
    // part and groundTop give it.
    o["rotation"] = {90, 0, 0};
    o["scale"] = {1, 1, -kDepth};
}

// The id is written twice, as the object's own and as the meshfilter reference, so the part
// renderer points at the filter on the same object. The shading spans 6 * kDepth from the undug
// surface down to the trench floor.
Json part(int i) {
    std::string id = "part" + std::to_string(i);
    Json o = {{"id", id}, {"name", "BoardPart" + std::to_string(i)}};
    place(o);
    o["components"] = {
        {{"type", "MeshFilter"}},
        // Seen from behind their winding under the mirror: only those faces are drawn.
        {{"type", "MeshRenderer"}, {"Color", "#8a6238"}, {"BackFaces", true}},
        {{"type", "DepthShading"}, {"Amount", 0.35}, {"Top", 6 * kDepth}, {"Range", 6 * kDepth}},
        {{"type", "SurfaceStyle"}, {"Pattern", "Trench"}},
        {{"type", "MeshPartRenderer"}, {"meshfilter", id}, {"OptimizeCreatedMesh", false}}};
    return o;
}

// From 0 this lists the whole board. groundTop starts at 1 because it names part0 in a field of
// its own.
Json partNames(int from) {
    Json names = Json::array();
    for (int i = from; i < kParts; ++i) names.push_back("part" + std::to_string(i));
    return names;
}

// The undug ground of every part in one mesh: one draw, joined across the parts.
Json groundTop() {
    Json o = {{"id", "groundtop"}, {"name", "GroundTop"}};
    place(o);
    o["components"] = {{{"type", "MeshFilter"}},
                       {{"type", "MeshRenderer"}, {"Color", "#e3c07f"}, {"BackFaces", true}},
                       {{"type", "SurfaceStyle"}, {"Pattern", "Sand"}},
                       {{"type", "GroundSurface"}, {"Part", "part0"}, {"Parts", partNames(1)}, {"meshfilter", "groundtop"}}};
    return o;
}

// x and z are Json so that whole cell numbers stay integers in the file: an obstacle marker at x
// 12 is written 12, a band's boulder at 12.0 is written 12.0. The rock is raised by 0.28 of its
// height, not half, so a shape centred on its position sits partly in the ground.
Json rock(const std::string& id, const std::string& name, Json x, Json z, double width, double height, double depth,
          double turn, const std::string& colour, bool blocking) {
    Json comps = {{{"type", "ShapeRenderer"}, {"Kind", "Rock"}, {"Color", colour}},
                  {{"type", "SurfaceStyle"}, {"Pattern", "Rock"}}};
    // Asked for by the obstacle markers. Boulders of a band do without it because
    // SketchBoardColumns already marks the band's cells '#', while markers leave no trace in that
    // map.
    if (blocking) comps.push_back({{"type", "AddBlockingGameObject"}});
    return {{"id", id},
            {"name", name},
            {"position", {r3(x), r3(kTop + height * 0.28), r3(z)}},
            {"rotation", {0, turn, 0}},
            {"scale", {r3(width), r3(height), r3(depth)}},
            {"components", comps}};
}

// Blocked bands as rows of boulders, obstacle markers as one big boulder each.
std::vector<Json> rocks(int index, const LevelSketch& s) {
    // One generator serves the bands first and the markers after them. A band's boulder makes
    // seven calls on it, in the order u, v, w, h, d, turn, colour, so adding a band or changing
    // its size alters the look of the rocks that follow.
    SketchRandom rng(1000u + uint32_t(index));  // unsigned: any level number, wrapped
    std::vector<Json> out;
    for (size_t k = 0; k < s.Rock.size(); ++k) {
        const SketchRect& b = s.Rock[k];
        Json group = {{"id", "rock" + std::to_string(k)}, {"name", "Rock" + std::to_string(k)}, {"children", Json::array()}};
        // Boulders along the band's long side, rows across its short one.
        const bool longX = b.X1 - b.X0 >= b.Y1 - b.Y0;
        // Rectangle corners are inclusive, hence the + 1: X0 = 3 and X1 = 5 cover three cells.
        const int length = longX ? b.X1 - b.X0 + 1 : b.Y1 - b.Y0 + 1;
        const int thick = longX ? b.Y1 - b.Y0 + 1 : b.X1 - b.X0 + 1;
        // The lower limit of 1 keeps thin bands from vanishing, as 1 / 2.2 rounds to 0. A band of
        // 20 by 4 cells gets round(1.82) = 2 rows of round(8.70) = 9 boulders, 18 in all.
        const int rows = std::max(1, roundHalfEven(thick / 2.2));
        const int count = std::max(1, roundHalfEven(length / 2.3));
        int i = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < count; ++c) {
                // Splits the length into count equal slots and puts the boulder near the middle of
                // slot c, at most a quarter slot off. The final -0.5 is there because cell X0
                // begins half a cell before its centre: for length 20 and count 9, slot 0 without
                // jitter lands 0.5 / 9 * 20 - 0.5 = 0.61 from X0.
                double u = (c + 0.5 + rng.Uniform(-0.25, 0.25)) / count * length - 0.5;
                double v = (r + 0.5 + rng.Uniform(-0.15, 0.15)) / rows * thick - 0.5;
                double x = longX ? b.X0 + u : b.X0 + v, z = longX ? b.Y0 + v : b.Y0 + u;
                // The draws are kept in variables instead of being written into the call below,
                // because C++ leaves the order in which function arguments are evaluated open and
                // a different order would give different rocks.
                double w = rng.Uniform(2.6, 3.4);
                double h = rng.Uniform(1.8, 2.8);
                double d = w * rng.Uniform(0.8, 1.0);
                double turn = rng.Uniform(0, 360);
                const std::string& colour = rng.Choice(kRockColours);
                group["children"].push_back(rock("rock" + std::to_string(k) + "_" + std::to_string(i),
                                                 "Boulder" + std::to_string(i), x, z, w, h, d, turn, colour, false));
                ++i;
            }
        out.push_back(group);
    }
    for (size_t k = 0; k < s.Boulders.size(); ++k) {
        // Obstacle markers: the cell under each blocks a moment after the start.
        double turn = rng.Uniform(0, 360);
        out.push_back(rock("boulder" + std::to_string(k), "Boulder" + std::to_string(k), s.Boulders[k].X,
                           s.Boulders[k].Y, 3.0, 2.6, 2.8, turn, "#77736f", true));
    }
    return out;
}

// A ring of sharpened stakes round a guard's pit; it sinks when the guard is beaten.
Json stakes(const std::string& cid, int x, int y, double radius) {
    // One stake for about 1.3 units of circumference, and at least 10. A guard's pit of radius 2.6
    // gives a ring of 4.0 and round(25.13 / 1.3) = 19 stakes.
    const int count = std::max(10, roundHalfEven(2 * kPi * radius / 1.3));
    Json ring = {{"id", cid + "_stakes"},
                 {"name", "GuardStakes"},
                 {"position", {x, 0, y}},
                 {"components", {{{"type", "GuardRing"}, {"Guard", cid}}}},
                 {"children", Json::array()}};
    for (int i = 0; i < count; ++i) {
        double a = 2 * kPi * i / count;
        Json sx = r3(radius * std::cos(a)), sz = r3(radius * std::sin(a));
        // Cycles through the heights 2.8, 3.3 and 3.8 without a random draw, so the ring looks
        // uneven yet depends on nothing but the index.
        double h = 2.8 + 0.5 * ((i * 7) % 3);
        std::string n = std::to_string(i);
        ring["children"].push_back({{"id", cid + "_stake" + n},
                                    {"name", "Stake" + n},
                                    {"position", {sx, kTop + h / 2, sz}},
                                    {"scale", {0.75, h, 0.75}},
                                    {"components", {{{"type", "ShapeRenderer"}, {"Kind", "Cylinder"}, {"Color", "#8a5a2b"}}}}});
        // The tip is 1.1 high and placed 0.55 above the stake's top, so its base meets the stake.
        // Positions are relative to the ring, which itself stands at the pit's centre.
        ring["children"].push_back({{"id", cid + "_tip" + n},
                                    {"name", "StakeTip" + n},
                                    {"position", {sx, kTop + h + 0.55, sz}},
                                    {"scale", {0.75, 1.1, 0.75}},
                                    {"components", {{{"type", "ShapeRenderer"}, {"Kind", "Cone"}, {"Color", "#d8c39a"}}}}});
    }
    return ring;
}

// Whatever is neither Add nor Double gets the red; for a sketch that passed ReadSketch that means
// Remove.
const char* gateColour(const std::string& effect) {
    if (effect == "Add") return "#37b24d";
    if (effect == "Double") return "#2f9be0";
    return "#e0473d";
}

// Gates: an arch over a few cells of sand, its effect on a sign, a coloured frame on the ground.
std::vector<Json> gates(const LevelSketch& s) {
    std::vector<Json> out;
    for (size_t k = 0; k < s.Gates.size(); ++k) {
        const SketchGate& g = s.Gates[k];
        const std::string gid = "gate" + std::to_string(k);
        // Dividing by 2.0 keeps the half: a gate from x 10 to 13 has its middle at 11.5 and is w =
        // 4 cells wide, so its frame runs from 9.5 to 13.5, exactly along the outer edges of its
        // cells.
        const double cx = (g.From.X + g.To.X) / 2.0, cy = (g.From.Y + g.To.Y) / 2.0;
        const int w = g.To.X - g.From.X + 1, d = g.To.Y - g.From.Y + 1;
        const std::string colour = gateColour(g.Effect);
        Json look = {{"id", gid + "_look"}, {"name", "Look"}, {"position", {cx, 0, cy}}, {"children", Json::array()}};
        // The numbers are Json so that integers such as 0, w and d stay integers through r3. Only
        // py has to be unwrapped to a double, since the ground height is added to it.
        struct Piece {
            const char* kind;
            Json px, py, pz, sx, sy, sz;
            std::string colour;
        };
        const Piece parts[] = {
            {"Cylinder", -w / 2.0 - 0.3, 2.6, 0, 0.6, 5.2, 0.6, "#f2efe6"},
            {"Cylinder", w / 2.0 + 0.3, 2.6, 0, 0.6, 5.2, 0.6, "#f2efe6"},
            {"Cube", 0, 5.2, 0, w + 1.6, 0.8, 0.7, colour},
            // The frame on the ground: the cells that set the gate off.
            {"Cube", 0, 0.05, -d / 2.0, w, 0.12, 0.28, colour},
            {"Cube", 0, 0.05, d / 2.0, w, 0.12, 0.28, colour},
            {"Cube", -w / 2.0, 0.05, 0, 0.28, 0.12, d, colour},
            {"Cube", w / 2.0, 0.05, 0, 0.28, 0.12, d, colour},
        };
        int i = 0;
        for (const Piece& p : parts) {
            look["children"].push_back(
                {{"id", gid + "_part" + std::to_string(i)},
                 {"name", "GatePart" + std::to_string(i)},
                 {"position", {r3(p.px), r3(kTop + p.py.get<double>()), r3(p.pz)}},
                 {"scale", {r3(p.sx), r3(p.sy), r3(p.sz)}},
                 {"components", {{{"type", "ShapeRenderer"}, {"Kind", p.kind}, {"Color", p.colour}}}}});
            ++i;
        }
        Json sign = {{"id", gid + "_sign"},
                     {"name", "Sign"},
                     {"position", {cx, r3(kTop + 5.9), cy}},
                     {"components",
                      {{{"type", "TextMesh"}, {"Value", ""}, {"CharacterSize", 4.2}, {"TextColor", "#ffffff"}}}}};
        // The gate component finds its sign and its look by id, so these names must match the ids
        // given to the two children above.
        out.push_back({{"id", gid},
                       {"name", "Gate" + std::to_string(k)},
                       {"components",
                        {{{"type", "Gate"},
                          {"Effect", g.Effect},
                          {"Amount", g.Amount},
                          {"From", {g.From.X, g.From.Y}},
                          {"To", {g.To.X, g.To.Y}},
                          {"RenderTransform", "board"},
                          {"Sign", gid + "_sign"},
                          {"Look", gid + "_look"}}}},
                       {"children", {look, sign}}});
    }
    return out;
}

// A few bushes, trees, stones and flowers in the grass around the board (the
// grass itself is the view's background).
class Meadow {
public:
    // Different seed bases give the nearby and the distant scenery streams of their own, apart
    // from the one rocks() uses. The sums are unsigned, so they wrap for large level numbers.
    explicit Meadow(int index) : rng(2000u + uint32_t(index)), far(7000u + uint32_t(index)) {}

    // Meant to be called once for an object: the calls advance both generators, and parts is not
    // cleared, so a second call would return the earlier shapes again with new ones behind them.
    Json Build() {
        // The meadow never moves: its shapes are joined into a mesh or two.
        Json group = {{"id", "meadow"},
                      {"name", "Meadow"},
                      {"components", {{{"type", "StaticShapes"}}}},
                      {"children", Json::array()}};
        // A low bank of earth around the dig site.
        const Json banks[4][4] = {{(lo + hi) / 2, lo - 0.35, N + 1.4, 0.7},
                                  {(lo + hi) / 2, hi + 0.35, N + 1.4, 0.7},
                                  {lo - 0.35, (lo + hi) / 2, 0.7, N},
                                  {hi + 0.35, (lo + hi) / 2, 0.7, N}};
        // Columns of banks are x, z, width and depth. The first two strips are 1.4 longer than the
        // board, twice the strip width of 0.7, so they reach over the ends of the other two and
        // close the corners.
        for (int k = 0; k < 4; ++k)
            group["children"].push_back({{"id", "bank" + std::to_string(k)},
                                         {"name", "Bank" + std::to_string(k)},
                                         {"position", {banks[k][0], y + 0.1, banks[k][1]}},
                                         {"scale", {banks[k][2], 0.22, banks[k][3]}},
                                         {"components",
                                          {{{"type", "ShapeRenderer"}, {"Kind", "Cube"}, {"Color", "#9a7444"}},
                                           {{"type", "SurfaceStyle"}, {"Pattern", "Sand"}}}}});
        for (int n = 0; n < 6; ++n) {  // trees: a trunk and two layers of crown
            auto [x, z] = spot(5);
            double s = rng.Uniform(0.9, 1.4);
            tree(x, z, s, rng.Choice(kLeaves));
        }
        for (int n = 0; n < 8; ++n) {  // bushes
            auto [x, z] = spot(2.5);
            double s = rng.Uniform(1.0, 2.0);
            // The leaf colour is drawn before bush() draws its turn, because arguments are
            // evaluated before the body runs.
            bush(rng, x, z, s, rng.Choice(kLeaves));
        }
        for (int n = 0; n < 5; ++n) {  // stones
            auto [x, z] = spot(2);
            double s = rng.Uniform(0.8, 1.8);
            const std::string& colour = rng.Choice(kRockColours);
            double turn = rng.Uniform(0, 360);
            shape("Rock", x, 0.2 * s, z, 1.4 * s, 0.9 * s, 1.2 * s, colour, turn, "Rock");
        }
        for (int n = 0; n < 10; ++n) {  // tufts of long grass
            auto [x, z] = spot(1.5);
            for (int k = 0; k < 3; ++k) {
                // The two declarators are evaluated left to right, so px takes its draw before pz;
                // the turn in the call after them comes third.
                double px = x + rng.Uniform(-1.1, 1.1), pz = z + rng.Uniform(-1.1, 1.1);
                shape("Cone", px, 0.5, pz, 0.9, 1.3, 0.9, "#4c8a36", rng.Uniform(0, 360));
            }
        }
        for (int n = 0; n < 8; ++n) {  // flower clusters
            auto [x, z] = spot(1.5);
            const std::string& colour = rng.Choice(kBlossoms);
            for (int k = 0; k < 3; ++k) {
                double px = x + rng.Uniform(-1, 1), pz = z + rng.Uniform(-1, 1);
                shape("Cube", px, 0.2, pz, 0.4, 0.4, 0.4, colour, rng.Uniform(0, 90));
            }
        }
        // Further out, seen above and below the board on tall phones: groves far
        // behind it and a few trees and bushes close in front, from a generator of
        // their own so that the meadow nearer the board stays as it was.
        for (int n = 0; n < 16; ++n) {
            double x = far.Uniform(-30, N + 30), z = far.Uniform(N + 38, N + 120);
            double s = far.Uniform(1.2, 2.0);
            tree(x, z, s, far.Choice(kLeaves));
        }
        for (int n = 0; n < 10; ++n) {
            double x = far.Uniform(-20, N + 20), z = far.Uniform(N + 30, N + 110);
            double s = far.Uniform(1.5, 2.6);
            const std::string& leaf = far.Choice(kLeaves);
            double turn = far.Uniform(0, 360);
            shape("Sphere", x, 0.6 * s, z, 2.6 * s, 1.7 * s, 2.2 * s, leaf, turn);
        }
        for (int n = 0; n < 9; ++n) {
            double x = far.Uniform(-14, N + 14), z = far.Uniform(-62, -28);
            double s = far.Uniform(1.0, 1.8);
            const std::string& leaf = far.Choice(kLeaves);
            // Whichever way this falls, the leaf colour has been drawn already. A bush then takes
            // one more draw from the generator handed to it, a tree none.
            if (far.Value() < 0.5) tree(x, z, s, leaf);
            else bush(far, x, z, s, leaf);
        }
        for (int n = 0; n < 12; ++n) {
            double x = far.Uniform(-14, N + 14), z = far.Uniform(-60, N + 110);
            // Drops clusters that would land on or close to the board, so fewer than twelve may
            // appear. A dropped one has used up two draws and no more.
            if (-8 < x && x < N + 8 && -30 < z && z < N + 30) continue;
            const std::string& colour = far.Choice(kBlossoms);
            for (int k = 0; k < 3; ++k) {
                double px = x + far.Uniform(-1, 1), pz = z + far.Uniform(-1, 1);
                shape("Cube", px, 0.2, pz, 0.5, 0.5, 0.5, colour, far.Uniform(0, 90));
            }
        }
        // Ids are handed out here by position in parts, after the shapes have been collected.
        // Copying the members in after id and name makes those two come first in the output.
        for (size_t i = 0; i < parts.size(); ++i) {
            Json o = {{"id", "decor" + std::to_string(i)}, {"name", "Decor" + std::to_string(i)}};
            for (auto it = parts[i].begin(); it != parts[i].end(); ++it) o[it.key()] = it.value();
            group["children"].push_back(o);
        }
        return group;
    }

private:
    static constexpr double lo = -0.5, hi = N - 0.5;
    // The grass lies at 0.65, a hair under the undug surface at 0.66. Rounding removes the binary
    // remainder of the subtraction.
    const double y = roundTo(kTop - 0.01, 3);
    SketchRandom rng, far;
    std::vector<Json> parts;

    // A place on the grass near enough to be seen, clear of the board's edge.
    // Mostly in front of and behind the board: its sides are narrow on a phone.
    std::pair<double, double> spot(double margin) {
        // Draws places until one falls outside the board grown by margin on its sides. 40 percent
        // of tries go in front of the board, 45 percent behind and 15 percent across its sides,
        // and a rejected try still uses three draws. The margins passed here, 1.5 to 5, leave free
        // ground in all three strips; a margin wide enough to cover them would keep the loop from
        // ending.
        while (true) {
            double band = rng.Value(), x, z;
            if (band < 0.4) {
                x = rng.Uniform(-6, N + 5);
                z = rng.Uniform(-30, -1);
            } else if (band < 0.85) {
                x = rng.Uniform(-6, N + 5);
                z = rng.Uniform(N, N + 40);
            } else {
                x = rng.Uniform(-8, N + 7);
                z = rng.Uniform(-1, N);
            }
            if (!(lo - margin < x && x < hi + margin && lo - margin < z && z < hi + margin)) return {x, z};
        }
    }

    // Collects a shape without an id; Build numbers them at the end. h is the height above the
    // grass, and a null style leaves the SurfaceStyle component out.
    void shape(const char* kind, double x, double h, double z, double sx, double sy, double sz,
               const std::string& colour, double turn = 0.0, const char* style = nullptr) {
        Json comps = {{{"type", "ShapeRenderer"}, {"Kind", kind}, {"Color", colour}}};
        if (style) comps.push_back({{"type", "SurfaceStyle"}, {"Pattern", style}});
        parts.push_back({{"position", {r3(x), r3(y + h), r3(z)}},
                         {"rotation", {0, roundTo(turn, 1), 0}},
                         {"scale", {r3(sx), r3(sy), r3(sz)}},
                         {"components", comps}});
    }

    // At s = 1 the trunk is 2.4 high around 1.2, so it stands on the grass. The cones span 1.9 to
    // 5.3 and 4.0 to 6.8, overlapping the trunk and each other so that no gap shows. Everything
    // scales with s, which preserves this.
    void tree(double x, double z, double s, const std::string& leaf) {
        shape("Cylinder", x, 1.2 * s, z, 0.7 * s, 2.4 * s, 0.7 * s, "#7a5431");
        shape("Cone", x, 3.6 * s, z, 4.2 * s, 3.4 * s, 4.2 * s, leaf);
        shape("Cone", x, 5.4 * s, z, 3.0 * s, 2.8 * s, 3.0 * s, leaf);
    }

    // The generator is a parameter so that a distant bush draws its turn from far and leaves the
    // nearby stream untouched.
    void bush(SketchRandom& from, double x, double z, double s, const std::string& leaf) {
        double turn = from.Uniform(0, 360);
        shape("Sphere", x, 0.6 * s, z, 2.6 * s, 1.7 * s, 2.2 * s, leaf, turn);
        shape("Sphere", x + 0.9 * s, 0.4 * s, z - 0.5 * s, 1.6 * s, 1.2 * s, 1.5 * s, leaf);
    }
};

std::string twoDigits(int n) {
    // Pads to at least two digits and does not cut longer numbers: 7 gives "07", 123 gives "123".
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

}  // namespace

// Paints in layers, a later one covering an earlier: '.' for undug ground, '#' for rock, then 'o'
// for pits and channels. A channel drawn across a band thus cuts a way through it. Rock may fill
// the rim cells, which disc() leaves alone, and the range test lets a rectangle reach past the
// board.
std::vector<std::string> SketchBoardColumns(const LevelSketch& s) {
    std::vector<std::string> grid(N, std::string(N, '.'));
    for (const SketchRect& r : s.Rock)
        for (int x = r.X0; x <= r.X1; ++x)
            for (int y = r.Y0; y <= r.Y1; ++y)
                if (x >= 0 && x < N && y >= 0 && y < N) grid[size_t(x)][size_t(y)] = '#';
    for (const SketchCrowd& c : s.Crowds) disc(grid, c.X, c.Y, pitRadius(c), 'o');
    for (const auto& line : s.Channels)
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const SketchCell a = line[i], b = line[i + 1];
            // Two samples for each cell along the longer axis keep the discs overlapping. From
            // (10, 10) to (14, 12) that is 8 steps of 0.5 by 0.25. Two equal points give 0 steps,
            // which still marks one disc, with t set to 0 to avoid dividing by zero.
            const int steps = std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y)) * 2;
            for (int k = 0; k <= steps; ++k) {
                double t = steps ? double(k) / steps : 0.0;
                disc(grid, a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, 1.0, 'o');
            }
        }
    return grid;
}

double SketchPitRadius(const SketchCrowd& c) { return pitRadius(c); }

std::string LevelBoardJson(const LevelSketch& s) {
    std::vector<std::string> grid = SketchBoardColumns(s);
    Json map = Json::array();
    // Item x of the map is the column of cells at that x, and character y in it is the cell (x,
    // y).
    for (auto& row : grid) map.push_back(row);
    return text({{"AmountOnRow", N}, {"map", map}});
}

std::string LevelTemplateJson(const LevelSketch& s, int num, const std::string& dataName) {
    const int index = int(uint32_t(num) - 1u);  // the last level number there is, too
    // Without a name the data is called after the level, "level07" for number 7. The loader and
    // the stamp below both use this one name.
    const std::string data = dataName.empty() ? "level" + twoDigits(num) : dataName;
    Json objects = Json::array();
    objects.push_back(camera(s));
    objects.push_back({{"id", "ground"},
                       {"name", "GroundPlane"},
                       {"layer", "Ground"},
                       {"position", {31.5, 0, 31.5}},
                       {"components", {{{"type", "PlaneCollider"}, {"Size", {N, N}}}}}});
    Json boardChildren = Json::array();
    for (int i = 0; i < kParts; ++i) boardChildren.push_back(part(i));
    boardChildren.push_back(groundTop());
    // The shift by half a cell makes mesh coordinates 0..64 cover -0.5..63.5, in line with the
    // ground collider and the camera's area. The other objects can then use cell numbers directly
    // as world positions.
    objects.push_back({{"id", "board"},
                       {"name", "Board"},
                       {"position", {-0.5, 0, -0.5}},
                       {"components",
                        {{{"type", "TestCreateMultipleNodeRenderer"},
                          {"AmountOnRow", N},
                          {"AutoInit", true},
                          {"BlockLastLines", true},
                          {"RefObject", "@cell"},
                          {"PartRenderer", partNames(0)}}}},
                       {"children", boardChildren}});
    // AgentRadius and AgentHeight equal those of the ordinary characters' NavAgent below. Trench
    // walls are 0.66 high against a climb limit of 0.15, so a step from the trench floor up to the
    // undug ground is out of reach.
    objects.push_back({{"id", "navigation"},
                       {"name", "Navigation"},
                       {"components",
                        {{{"type", "NavSurface"},
                          {"Sources", partNames(0)},
                          {"CellSize", 0.25},
                          {"CellHeight", 0.05},
                          {"AgentRadius", 0.25},
                          {"AgentHeight", 1.0},
                          {"AgentMaxClimb", 0.15},
                          {"AgentMaxSlope", 10},
                          {"TileSize", 24},
                          {"PlacementRadius", 1.5},
                          {"MaxAgents", 256}},
                         {{"type", "TestUpdateRuntime"}, {"surface", "navigation"}}}}});
    objects.push_back({{"id", "loader"},
                       {"name", "BoardLoader"},
                       {"components", {{{"type", "BoardSaverSeter"}, {"AutoSet", true}, {"Nodes", "board"}, {"Data", data}}}}});
    // The authoring stamp: shows the board data's marks in the editor overlay; play never calls it.
    objects.push_back({{"id", "stamp"},
                       {"name", "BoardStamp"},
                       {"components",
                        {{{"type", "PardLoaderUtility"}, {"Nodes", "board"}, {"RenderTransform", "board"}, {"Data", data}}}}});
    objects.push_back(
        {{"id", "dig_particles"},
         {"name", "DigParticles"},
         {"components", {{{"type", "DigParticleController"}, {"refParticles", "@particles_dig"}, {"DelayTime", 0.1}}}}});
    Json brush = {{"type", "DrowPatchController"}, {"PixelSize", 2},          {"Resolution", N - 1},
                  {"TestNode", "board"},           {"RenderTransform", "board"}, {"DigParticles", "@particles_dig"}};
    // A negative budget stands for none, and the member is then left out. SketchJson applies the
    // same test.
    if (s.DigBudget >= 0) brush["DigBudget"] = s.DigBudget;
    objects.push_back({{"id", "brush"}, {"name", "DigBrush"}, {"components", {brush}}});
    // Moving the finished trees into the list avoids copying them; the returned vector lives until
    // the loop ends.
    for (Json& o : rocks(index, s)) objects.push_back(std::move(o));
    for (Json& o : gates(s)) objects.push_back(std::move(o));
    objects.push_back(Meadow(index).Build());

    Json cells = Json::array();
    // Points into s.Crowds, which does not change during the call. It ends up at the last enemy or
    // boss in list order, not the strongest or the farthest.
    const SketchCrowd* lastTarget = nullptr;
    bool anyBoss = false;
    for (size_t k = 0; k < s.Crowds.size(); ++k) {
        const SketchCrowd& c = s.Crowds[k];
        const bool boss = c.Kind == SketchCrowd::Boss, base = c.Kind == SketchCrowd::Base;
        const bool guard = c.GuardRadius > 0;
        anyBoss = anyBoss || boss;
        // The crowd's related ids are all built from this one: _crowd, _point, _counter and
        // _stakes. Cell numbers are positions in the crowd list, so with the base first the others
        // begin at cell1. The goal and the controllers spell out "base_crowd_lead" and "base" and
        // must follow a change here.
        const std::string cid = base ? "base" : "cell" + std::to_string(k);
        const std::string crowd = cid + "_crowd";
        Json agent = boss ? Json{{"type", "NavAgent"}, {"Radius", 0.45}, {"Height", 2.0}, {"Speed", 3.5}, {"Acceleration", 30}}
                          : Json{{"type", "NavAgent"}, {"Radius", 0.25}, {"Height", 1.0}, {"Speed", 4.5}, {"Acceleration", 30}};
        const double look = boss ? kBossLook : kCharacterLook;
        Json overrides = {agent, {{"type", "FigureRenderer"}, {"Height", look}}};
        // In braces a single string becomes a list of one item, which is what CurentCharacters is
        // given and what lets the base branch append to it.
        Json members = {crowd + "/*"};
        const Json at = {c.X, 0, c.Y};
        const Json disc = {{"disc", {{"spacing", 1.2}}}};
        if (boss) {
            Json comps = overrides;
            // A boss is one figure whose Count is its health, so it gets the number here instead
            // of a count and an arrangement.
            comps.push_back({{"type", "BossController"}, {"Health", c.Count}, {"MaxHealh", c.Count}});
            objects.push_back({{"id", crowd}, {"template", "boss"}, {"position", at}, {"components", comps}});
            members = {crowd};
        } else if (base) {
            // The crowd's first character, a hair ahead of the rest: the start
            // prompt points at it.
            objects.push_back({{"id", crowd + "_lead"},
                               {"template", templateOf(c.Kind)},
                               {"position", {c.X, 0, c.Y + 0.01}},
                               {"components", overrides}});
            members = {crowd + "_lead"};
            // The lead is one of Count: a base of 5 is written as the lead and a group of 4. For a
            // base of 1 the group is left out, so no group with a count of zero is written or
            // referred to.
            if (c.Count > 1) {
                objects.push_back({{"id", crowd},
                                   {"template", templateOf(c.Kind)},
                                   {"count", c.Count - 1},
                                   {"position", at},
                                   {"arrange", disc},
                                   {"components", overrides}});
                members.push_back(crowd + "/*");
            }
        } else {
            objects.push_back({{"id", crowd},
                               {"template", templateOf(c.Kind)},
                               {"count", c.Count},
                               {"position", at},
                               {"arrange", disc},
                               {"components", overrides}});
        }
        Json cell = {{"type", "CharacterCell"},
                     {"CellPosition", cid + "_point"},
                     {"CurentCharacters", members},
                     {"CellType", cellTypeOf(c.Kind)},
                     {"BossCell", boss}};
        // Stored as a float, so it goes through shortDouble to come out as the short decimal that
        // was typed.
        if (guard) cell["GuardRadius"] = shortDouble(c.GuardRadius);
        if (c.Hunter) cell["Hunter"] = true;
        objects.push_back({{"id", cid},
                           {"name", std::string(guard ? "Guard" : c.Hunter ? "Hunter" : cellTypeOf(c.Kind)) + "Cell" +
                                        std::to_string(k)},
                           {"components", {cell}},
                           {"children", {{{"id", cid + "_point"}, {"name", "Point"}, {"position", at}}}}});
        // The ring stands 1.4 outside the pit's edge and is independent of GuardRadius: a guard of
        // 5 characters has a pit of 3.6 and a ring of 5.0.
        if (guard) objects.push_back(stakes(cid, c.X, c.Y, pitRadius(c) + 1.4));
        // Counters: a badge over each crowd that follows its first character and
        // grows with it; the boss's follows the boss and falls with its health.
        // The badge stands just over the figure's head.
        const Json lift = r3(look * 1.15);
        if (boss) {
            objects.push_back({{"id", cid + "_counter"},
                               {"template", "counter_boss"},
                               {"position", {c.X, lift, c.Y}},
                               {"components",
                                {{{"type", "CounterHpBoss"}, {"boss", crowd}, {"Padding", {0, lift, 0}}},
                                 {{"type", "Badge"}, {"Fill", badgeOf(c.Kind)}, {"Priority", 1}}}}});
        } else {
            // The hunter colour wins over the colour of the crowd's kind. Priorities are 0 for the
            // base, 1 for a boss and 2 for the rest.
            Json badge = {{"type", "Badge"},
                          {"Fill", c.Hunter ? kHunterBadge : badgeOf(c.Kind)},
                          {"Priority", base ? 0 : 2}};
            if (guard) badge["Shield"] = true;
            Json comps = {{{"type", "CounterCellOneCharacter"}, {"cell", cid}, {"Padding", {0, lift, 0}}}, badge};
            if (base) comps.push_back({{"type", "SkinBadge"}});
            objects.push_back({{"id", cid + "_counter"},
                               {"template", "counter_character"},
                               {"position", {c.X, lift, c.Y}},
                               {"components", comps}});
        }
        // The base is handed to the controller in a member of its own, so it stays out of this
        // list.
        if (!base) {
            cells.push_back(cid);
            if (c.Kind == SketchCrowd::Enemy || boss) lastTarget = &c;
        }
    }
    // The progress bar runs to the last thing to beat; its end shows the boss or a flag.
    Json goal = {{"type", "LevelGoal"}, {"Boss", anyBoss}, {"Player", "base_crowd_lead"}};
    // The two par values are written as a pair or not at all, as in SketchJson.
    if (s.ParSurvivors >= 0 && s.ParCells >= 0) {
        goal["ParSurvivors"] = s.ParSurvivors;
        goal["ParCells"] = s.ParCells;
    }
    // The start prompt's hand draws this stroke: board cells [x, y, 0] in drawing order.
    if (!s.HintStroke.empty()) {
        Json stroke = Json::array();
        for (const SketchCell& c : s.HintStroke) stroke.push_back({c.X, c.Y, 0});
        goal["HintStroke"] = stroke;
    }
    // A sketch from ReadSketch has an enemy or a boss, so the fallback to the last crowd serves
    // sketches made in other ways. It needs the crowd list to be non-empty.
    const SketchCrowd& finish = lastTarget ? *lastTarget : s.Crowds.back();
    objects.push_back({{"id", "finish"}, {"name", "Finish"}, {"position", {finish.X, 0, finish.Y}}, {"components", {goal}}});
    objects.push_back({{"id", "controllers"},
                       {"name", "CrowdControllers"},
                       {"components",
                        {{{"type", "BaseCellController"}, {"BaseCell", "base"}, {"AnotherCells", cells}},
                         {{"type", "FightController"}, {"FightTimeMin", 2}, {"FightTimeMax", 3}}}}});
    Json level = {{"id", "level"}, {"name", "Level" + twoDigits(num)}, {"children", objects}};
    return text({{"objects", {level}}});
}

// --- the sketch file ------------------------------------------------------------------

namespace {

// Checks used by ReadSketch. The methods return false on failure with the message left in error,
// so calls can be chained with || and the caller passes on rd.error. It holds a reference to the
// source name, which has to outlive it.
struct Reader {
    const std::string& source;
    std::string error;

    bool fail(const std::string& where, const std::string& what) {
        // The first message is kept, since it names the place where reading went wrong. Returning
        // false lets a check end in a single return statement.
        if (error.empty()) error = source + ": " + where + ": " + what;
        return false;
    }
    // Both limits are inclusive, and out is untouched on failure. A number written 3.0 is a float
    // to the parser and is refused. The comparison is made in 64 bits before narrowing, so
    // 4294967297 is reported as out of range and not taken for 1.
    bool integer(const Json& v, const std::string& where, int& out, int lo, int hi) {
        if (!v.is_number_integer()) return fail(where, "wants a whole number");
        int64_t n = v.get<int64_t>();
        if (n < lo || n > hi) return fail(where, "wants " + std::to_string(lo) + ".." + std::to_string(hi) + ", not " +
                                                     std::to_string(n));
        out = int(n);
        return true;
    }
    // Cells are limited to 1..62, the same rim that disc() leaves undug.
    bool cell(const Json& v, const std::string& where, SketchCell& out) {
        if (!v.is_array() || v.size() != 2) return fail(where, "wants a cell [x, y]");
        return integer(v[0], where + "[0]", out.X, 1, N - 2) && integer(v[1], where + "[1]", out.Y, 1, N - 2);
    }
    // There are three outcomes: a missing key succeeds with out null, a value that is not a list
    // fails, and a list is returned as a pointer into doc, which must stay alive and unchanged.
    // Callers for optional fields therefore test the pointer in their loop condition.
    bool array(const Json& doc, const char* key, const Json*& out) {
        out = nullptr;
        if (!doc.contains(key)) return true;
        if (!doc[key].is_array()) return fail(key, "wants a list");
        out = &doc[key];
        return true;
    }
};

}  // namespace

engine::Result<LevelSketch> ReadSketch(const std::string& textIn, const std::string& sourceName) {
    using R = engine::Result<LevelSketch>;
    Json doc;
    try {
        // Malformed text is reported by exception here; it is caught and turned into a failed
        // Result like the other errors.
        doc = Json::parse(textIn);
    } catch (const std::exception& e) {
        return R::Fail(sourceName + ": not JSON: " + e.what());
    }
    Reader rd{sourceName, {}};
    if (!doc.is_object()) return R::Fail(sourceName + ": wants an object of crowds, channels, rock, ...");
    // An unknown field is refused, so a misspelt optional name is reported instead of being
    // ignored. A new sketch field must be added to this list as well as read below and written in
    // SketchJson.
    static const char* known[] = {"crowds", "channels", "rock", "boulders", "gates", "budget", "hint", "par"};
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
            std::end(known))
            return R::Fail(sourceName + ": " + it.key() + ": not a sketch field");
    LevelSketch s;
    const Json* list = nullptr;
    // Presence is checked apart from type because array() accepts a missing key; after both tests
    // list cannot be null, and the loop goes without the check the optional lists need.
    if (!doc.contains("crowds")) return R::Fail(sourceName + ": crowds: missing");
    if (!rd.array(doc, "crowds", list)) return R::Fail(rd.error);
    bool enemy = false;
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& j = (*list)[i];
        const std::string at = "crowds[" + std::to_string(i) + "]";
        if (!j.is_object()) return R::Fail(sourceName + ": " + at + ": wants an object");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "kind" && it.key() != "x" && it.key() != "y" && it.key() != "count" && it.key() != "guard" &&
                it.key() != "hunter")
                return R::Fail(sourceName + ": " + at + "." + it.key() + ": not a crowd field");
        SketchCrowd c;
        // A missing or non-string kind ends at the same error as an unknown word.
        const std::string kind = j.contains("kind") && j["kind"].is_string() ? j["kind"].get<std::string>() : "";
        if (kind == "base") c.Kind = SketchCrowd::Base;
        else if (kind == "collect") c.Kind = SketchCrowd::Collect;
        else if (kind == "enemy") c.Kind = SketchCrowd::Enemy;
        else if (kind == "boss") c.Kind = SketchCrowd::Boss;
        else return R::Fail(sourceName + ": " + at + ".kind: wants base, collect, enemy or boss");
        if (!j.contains("x") || !j.contains("y") || !j.contains("count"))
            return R::Fail(sourceName + ": " + at + ": wants x, y and count");
        if (!rd.integer(j["x"], at + ".x", c.X, 1, N - 2) || !rd.integer(j["y"], at + ".y", c.Y, 1, N - 2) ||
            !rd.integer(j["count"], at + ".count", c.Count, 1, 999))
            return R::Fail(rd.error);
        if (j.contains("guard")) {
            // The type test comes first, so get<double> is reached for numbers alone.
            if (!j["guard"].is_number() || j["guard"].get<double>() <= 0 || j["guard"].get<double>() > 30)
                return R::Fail(sourceName + ": " + at + ".guard: wants a radius in cells, above 0 and up to 30");
            c.GuardRadius = j["guard"].get<float>();
        }
        if (j.contains("hunter")) {
            if (!j["hunter"].is_boolean()) return R::Fail(sourceName + ": " + at + ".hunter: wants true or false");
            c.Hunter = j["hunter"].get<bool>();
        }
        // Refuses both ways of breaking the rule, a first crowd that is not the base and a later
        // one that is. LevelTemplateJson gives each base the fixed id "base", so two would clash.
        if ((i == 0) != (c.Kind == SketchCrowd::Base))
            return R::Fail(sourceName + ": " + at + ".kind: the first crowd, and only the first, is the base");
        enemy = enemy || c.Kind == SketchCrowd::Enemy || c.Kind == SketchCrowd::Boss;
        s.Crowds.push_back(c);
    }
    // Tested before the enemy rule, which an empty list would break too, so that the message names
    // the nearer cause.
    if (s.Crowds.empty()) return R::Fail(sourceName + ": crowds: wants the base first");
    // A level is won only by beating the last enemy: one with none can never end.
    if (!enemy) return R::Fail(sourceName + ": crowds: wants at least one enemy or boss");
    if (!rd.array(doc, "channels", list)) return R::Fail(rd.error);
    for (size_t i = 0; list && i < list->size(); ++i) {
        const Json& line = (*list)[i];
        const std::string at = "channels[" + std::to_string(i) + "]";
        if (!line.is_array() || line.size() < 2) return R::Fail(sourceName + ": " + at + ": wants two cells or more");
        std::vector<SketchCell> cells;
        for (size_t k = 0; k < line.size(); ++k) {
            SketchCell c;
            if (!rd.cell(line[k], at + "[" + std::to_string(k) + "]", c)) return R::Fail(rd.error);
            cells.push_back(c);
        }
        s.Channels.push_back(cells);
    }
    if (!rd.array(doc, "rock", list)) return R::Fail(rd.error);
    for (size_t i = 0; list && i < list->size(); ++i) {
        const Json& r = (*list)[i];
        const std::string at = "rock[" + std::to_string(i) + "]";
        if (!r.is_array() || r.size() != 4) return R::Fail(sourceName + ": " + at + ": wants [x0, y0, x1, y1]");
        SketchRect b;
        // X0 and Y0 are read first because they are the lower limits for X1 and Y1, and || keeps
        // that order. [5, 3, 4, 9] fails at its third number with "wants 5..63, not 4". Unlike
        // cells, bands may reach the board's edge at 0 and 63.
        if (!rd.integer(r[0], at + "[0]", b.X0, 0, N - 1) || !rd.integer(r[1], at + "[1]", b.Y0, 0, N - 1) ||
            !rd.integer(r[2], at + "[2]", b.X1, b.X0, N - 1) || !rd.integer(r[3], at + "[3]", b.Y1, b.Y0, N - 1))
            return R::Fail(rd.error);
        s.Rock.push_back(b);
    }
    if (!rd.array(doc, "boulders", list)) return R::Fail(rd.error);
    for (size_t i = 0; list && i < list->size(); ++i) {
        SketchCell c;
        if (!rd.cell((*list)[i], "boulders[" + std::to_string(i) + "]", c)) return R::Fail(rd.error);
        s.Boulders.push_back(c);
    }
    if (!rd.array(doc, "gates", list)) return R::Fail(rd.error);
    for (size_t i = 0; list && i < list->size(); ++i) {
        const Json& g = (*list)[i];
        const std::string at = "gates[" + std::to_string(i) + "]";
        if (!g.is_object()) return R::Fail(sourceName + ": " + at + ": wants an object");
        SketchGate gate;
        gate.Effect = g.contains("effect") && g["effect"].is_string() ? g["effect"].get<std::string>() : "";
        if (gate.Effect != "Add" && gate.Effect != "Double" && gate.Effect != "Remove")
            return R::Fail(sourceName + ": " + at + ".effect: wants Add, Double or Remove");
        // Without an amount the gate keeps SketchGate's own default, and the next check then
        // applies to that value. Double is exempt from it.
        if (g.contains("amount") && !rd.integer(g["amount"], at + ".amount", gate.Amount, 0, 999)) return R::Fail(rd.error);
        if (gate.Effect != "Double" && gate.Amount < 1)
            return R::Fail(sourceName + ": " + at + ".amount: " + gate.Effect + " wants an amount of 1 or more");
        if (!g.contains("from") || !g.contains("to")) return R::Fail(sourceName + ": " + at + ": wants from and to");
        if (!rd.cell(g["from"], at + ".from", gate.From) || !rd.cell(g["to"], at + ".to", gate.To)) return R::Fail(rd.error);
        // Equal corners are allowed and make a gate of one cell. The ordering keeps the width and
        // depth in gates() at 1 or more.
        if (gate.To.X < gate.From.X || gate.To.Y < gate.From.Y)
            return R::Fail(sourceName + ": " + at + ".to: wants the corner up and right of from");
        s.Gates.push_back(gate);
    }
    // The upper limit is the number of cells on the board, 4096.
    if (doc.contains("budget") && !rd.integer(doc["budget"], "budget", s.DigBudget, 1, N * N)) return R::Fail(rd.error);
    if (!rd.array(doc, "hint", list)) return R::Fail(rd.error);
    for (size_t i = 0; list && i < list->size(); ++i) {
        SketchCell c;
        if (!rd.cell((*list)[i], "hint[" + std::to_string(i) + "]", c)) return R::Fail(rd.error);
        s.HintStroke.push_back(c);
    }
    if (doc.contains("par")) {
        const Json& p = doc["par"];
        if (!p.is_object() || !p.contains("cells") || !p.contains("survivors"))
            return R::Fail(sourceName + ": par: wants {\"cells\": C, \"survivors\": S}");
        if (!rd.integer(p["cells"], "par.cells", s.ParCells, 0, 1000000) ||
            !rd.integer(p["survivors"], "par.survivors", s.ParSurvivors, 0, 1000000))
            return R::Fail(rd.error);
    }
    return s;
}

// Writes the fields ReadSketch knows, under the same names. Crowds are written even when empty
// because the reader demands the key; optional fields are left out when unset, and reading then
// leaves them at their defaults.
std::string SketchJson(const LevelSketch& s) {
    // One crowd, channel, band or gate a line: a sketch is read and edited by hand.
    auto cellJson = [](const SketchCell& c) { return Json{c.X, c.Y}; };
    Json doc;
    Json crowds = Json::array();
    for (const SketchCrowd& c : s.Crowds) {
        Json j = {{"kind", kindName(c.Kind)}, {"x", c.X}, {"y", c.Y}, {"count", c.Count}};
        if (c.GuardRadius > 0) j["guard"] = shortDouble(c.GuardRadius);
        if (c.Hunter) j["hunter"] = true;
        crowds.push_back(j);
    }
    doc["crowds"] = crowds;
    if (!s.Channels.empty()) {
        Json lines = Json::array();
        for (auto& line : s.Channels) {
            Json l = Json::array();
            for (auto& c : line) l.push_back(cellJson(c));
            lines.push_back(l);
        }
        doc["channels"] = lines;
    }
    if (!s.Rock.empty()) {
        Json bands = Json::array();
        // The order x0, y0, x1, y1 is the one ReadSketch expects by position.
        for (auto& r : s.Rock) bands.push_back({r.X0, r.Y0, r.X1, r.Y1});
        doc["rock"] = bands;
    }
    if (!s.Boulders.empty()) {
        Json b = Json::array();
        for (auto& c : s.Boulders) b.push_back(cellJson(c));
        doc["boulders"] = b;
    }
    if (!s.Gates.empty()) {
        Json g = Json::array();
        for (auto& gate : s.Gates)
            g.push_back({{"effect", gate.Effect}, {"amount", gate.Amount}, {"from", cellJson(gate.From)},
                         {"to", cellJson(gate.To)}});
        doc["gates"] = g;
    }
    if (s.DigBudget >= 0) doc["budget"] = s.DigBudget;
    if (!s.HintStroke.empty()) {
        Json h = Json::array();
        for (auto& c : s.HintStroke) h.push_back(cellJson(c));
        doc["hint"] = h;
    }
    if (s.ParCells >= 0 && s.ParSurvivors >= 0) doc["par"] = {{"cells", s.ParCells}, {"survivors", s.ParSurvivors}};
    // Containers from depth 2 down go on one line, so each crowd or channel takes a line of its
    // own. With leavesInline the par object, at depth 1 and holding just numbers, stays on one
    // line too.
    return text(doc, 2, true);
}

}  // namespace burrow
