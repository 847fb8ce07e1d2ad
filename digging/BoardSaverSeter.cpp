/*
 * Applies a level's authored marks to its board and writes painted changes back to their file.
 * Awake makes sure the data is there and, with AutoSet, has Load run on the board's BoardCreated
 * event. Load marks the cells and hands DataIsLoaded to the board as a callback, through which
 * GameManager hears that the level is ready. Save runs apart from that chain and merges Painted
 * into Data.
 */
#include "digging/BoardSaverSeter.h"

#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/core/Log.h"
#include "flow/GameManager.h"

using namespace engine;

BURROW_REGISTER(BoardSaverSeter) {
    type.Field("AutoSet", &BoardSaverSeter::AutoSet);
    type.Asset("Data", &BoardSaverSeter::DataName, &BoardSaverSeter::Data, &BoardData::LoadNamed);
    type.Field("Nodes", &BoardSaverSeter::Nodes);
    type.Command("Load", &BoardSaverSeter::Load);
    type.Command("Save", &BoardSaverSeter::Save);
}

// Data that is already set wins over the name, so calling this again does not reload or replace
// it.
void LoadBoardDataField(const std::string& name, std::shared_ptr<BoardData>& data) {
    if (data || name.empty()) return;
    auto r = BoardData::LoadNamed(name);
    if (!r) {
        Log::Error(r.Error());
        return;
    }
    data = std::make_shared<BoardData>(std::move(r.Value()));
}

void BoardSaverSeter::Awake() {
    LoadBoardDataField(DataName, Data);
    if (!AutoSet) return;
    if (!Nodes) {
        Log::Error("BoardSaverSeter: no board (Nodes) to load into");
        return;
    }
    Nodes->BoardCreated.AddListener(this, &BoardSaverSeter::Load);
}

void BoardSaverSeter::Load() {
    Log::Error("LoaderStart");
    if (!Nodes) {
        Log::Error("BoardSaverSeter: no board (Nodes) to load into");
        return;
    }
    // Without data the board still settles and the level still loads, only
    // without its authored marks: a level that never loads helps nobody.
    if (!Data) Log::Error("BoardSaverSeter: no board data" + (DataName.empty() ? "" : " from \"" + DataName + "\""));
    if (Data)
        for (const auto& record : Data->DataList) {
            // Records only add marks: a false flag does not clear a cell, and several records for
            // one cell combine.
            if (record.Drowed) Nodes->SetDrowed(record.Pos);
            if (record.Blocked) Nodes->SetBlocked(record.Pos, true);
        }
    Nodes->StardLoadWaithing(CalbackIe(this, &BoardSaverSeter::DataIsLoaded));
}

void BoardSaverSeter::DataIsLoaded() {
    if (!GameManager::Instance) {
        Log::Error("BoardSaverSeter: no GameManager to tell that the board is loaded");
        return;
    }
    GameManager::Instance->GameIsLoaded();
}

void BoardSaverSeter::Save() {
    if (!Data || Data->SourcePath.empty()) {
        // Never guess a file: a broken or missing source must stay as it is.
        Log::Error("BoardSaverSeter.Save: the board data has no file to save to" +
                   (DataName.empty() ? std::string() : " (\"" + DataName + "\" did not load)"));
        return;
    }
    // The merge goes into a separate BoardData, so Data and Painted are still unchanged if the
    // write fails.
    BoardData saved = Data->WithCells(Painted);
    // Compares the results, not whether Painted is empty: a cell painted and then restored to its
    // recorded marks causes no write.
    if (saved.DataList == Data->DataList) {
        Painted.clear();
        Log::Info("BoardSaverSeter.Save: nothing painted differs from " + Data->SourcePath + "; it is left as it is");
        return;
    }
    Status s = BoardData::WriteFileAtomically(Data->SourcePath, saved.Write());
    if (!s) {
        Log::Error("BoardSaverSeter.Save: " + s.Error());
        return;
    }
    // Follows the successful write, so that the next Save compares with what the file now holds.
    Data->DataList = std::move(saved.DataList);
    Painted.clear();
    Log::Info("BoardSaverSeter.Save: " + std::to_string(Data->DataList.size()) + " records to " + Data->SourcePath);
}
