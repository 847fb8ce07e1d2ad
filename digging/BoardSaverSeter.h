#pragma once
// The board loader: applies the level's board data when the board has built
// its cells, waits for the board's refresh to settle and then reports the
// level as loaded. Save (an editor command) writes the painted board back.

#include <map>
#include <memory>
#include <string>

#include "digging/BoardData.h"
#include "engine/core/Component.h"

class TestCreateMultipleNodeRenderer;

class BoardSaverSeter : public engine::Component {
    BURROW_COMPONENT(BoardSaverSeter)
public:
    bool AutoSet = true;
    std::shared_ptr<BoardData> Data;
    engine::Ref<TestCreateMultipleNodeRenderer> Nodes;
    // Authored as "Data": the name of the file under content/boards/. The
    // content loader reads it into Data once per load (every field naming the
    // same file shares it); a file it cannot read fails the load.
    std::string DataName;

    // Cells the editor painted since the last save, with their marks now
    // (flat index -> dug, blocked): the editor hands them over before Save.
    std::map<int, BoardData::CellMarks> Painted;

    void Load();
    void DataIsLoaded();
    // Writes what was authored to the file Data came from: its records with
    // the Painted cells in place, in the form and layout the file was read
    // in, keeping the old file as a backup. What the board did by itself (its
    // border ring, the obstacles' cells) or in play is not authored and is
    // not written. With nothing painted the file is left as it is. Play
    // never calls it; a failure is logged as an error and keeps Painted.
    void Save();

protected:
    void Awake() override;
};

// For components made in code: fills data from the named board file unless it
// is already set; a broken file leaves data empty and writes its error (file,
// line, what) to the log.
void LoadBoardDataField(const std::string& name, std::shared_ptr<BoardData>& data);
