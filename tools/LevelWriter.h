#pragma once
// Turns a level sketch into the two files the game loads: the level's
// template (content/templates/levels/levelNN.json) and its board data
// (content/boards/levelNN.json). The output is a pure function of the sketch
// and the level number, byte for byte, so a committed level can be checked
// against its sketch; the scenery's randomness is seeded by the level number.

#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "tools/LevelSketch.h"

namespace burrow {

/// The level template for level number levelNumber (1-based: level01 is the
/// first; the number also seeds the scenery); it names its board data
/// dataName, "levelNN" when that is empty.
std::string LevelTemplateJson(const LevelSketch& sketch, int levelNumber, const std::string& dataName = "");

/// The board data: the 64 x 64 map of sand, pits and rock.
std::string LevelBoardJson(const LevelSketch& sketch);

/// The board's cells as the writer lays them out, column by column (`[x][y]`):
/// '.' sand, '#' rock, 'o' dug (pits and pre-cut channels).
std::vector<std::string> SketchBoardColumns(const LevelSketch& sketch);
/// The radius in cells of the pit a crowd stands in.
double SketchPitRadius(const SketchCrowd& crowd);

/// Reads a sketch file's text; a bad file gives an error naming sourceName and
/// the field at fault.
engine::Result<LevelSketch> ReadSketch(const std::string& text, const std::string& sourceName);

/// The sketch as a file's text: ReadSketch(SketchJson(s)) gives s back.
std::string SketchJson(const LevelSketch& sketch);

}  // namespace burrow
