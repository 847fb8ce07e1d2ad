#pragma once
// The board loader: applies the level's board data when the board has built
// its cells, waits for the board's refresh to settle and then reports the
// level as loaded. Save (an editor command) writes the painted board back.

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

    void Load();
    void DataIsLoaded();
    // Writes the board's dug and blocked cells to the file Data came from, in
    // its form, keeping the old file as a backup. Play never calls it.
    void Save();

protected:
    void Awake() override;
};

// For components made in code: fills data from the named board file unless it
// is already set; a broken file leaves data empty and writes its error (file,
// line, what) to the log.
void LoadBoardDataField(const std::string& name, std::shared_ptr<BoardData>& data);
