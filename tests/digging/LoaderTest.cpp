#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "digging/BoardSaverSeter.h"
#include "digging/PardLoaderUtility.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/input/SceneInput.h"
#include "flow/GameManager.h"
#include "tests/digging/DiggingFixture.h"

using namespace engine;
using Record = BoardData::CellDataSave;
namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class LoaderTest : public DiggingFixture {
protected:
    ~LoaderTest() override {
        if (!tempDir.empty()) fs::remove_all(tempDir);
        unsetenv("BURROW_CONTENT");
    }
    std::shared_ptr<BoardData> DataOf(std::vector<Record> records) {
        auto d = std::make_shared<BoardData>();
        d->DataList = std::move(records);
        return d;
    }
    // The level start of a real scene: board with AutoInit, loader subscribed
    // when it is created, GameManager counting the loaded notices.
    BoardSaverSeter* MakeLevel(std::shared_ptr<BoardData> data, bool autoInit = true) {
        MakeBoard(64, true, false);
        board->AutoInit = autoInit;
        gameManager = Spawn<GameManager>("game");
        gameManager->GameWasLoaded.AddListener([this] { ++loadedNotices; });
        GameObject* o = Make("loader");
        o->SetActive(false);  // fields first, then the creation step
        loader = o->AddComponent<BoardSaverSeter>();
        loader->Data = std::move(data);
        loader->Nodes = board;
        o->SetActive(true);
        return loader;
    }
    fs::path TempDir() {
        if (tempDir.empty()) {
            tempDir = fs::temp_directory_path() / ("burrow_loader_" + std::to_string(::getpid()));
            fs::create_directories(tempDir / "boards");
        }
        return tempDir;
    }
    // A copy of a shipped board file in a content folder of the test's own.
    std::string CopyToTemp(const std::string& sample, const std::string& as) {
        fs::path to = TempDir() / "boards" / (as + ".json");
        fs::copy_file(BoardData::PathOfName(sample), to, fs::copy_options::overwrite_existing);
        return to.string();
    }

    GameManager* gameManager = nullptr;
    BoardSaverSeter* loader = nullptr;
    int loadedNotices = 0;
    fs::path tempDir;
};
}  // namespace

TEST_F(LoaderTest, RecordsApplyInOrderDigBeforeBlock) {
    LogCapture log;
    MakeLevel(DataOf({
        {130, true, true},   // (2, 2): dug, then blocked
        {200, false, true},  // (3, 8): blocked first ...
        {200, true, false},  // ... so the later dig leaves it undug
        {300, true, false},  // (4, 44): dug
        {300, false, true},  // then blocked on top: stays dug
        {64, true, false},   // (1, 0): border ring, blocked by the board: stays undug
        {-1, true, true},    // off the board: ignored
        {4096, true, true},
        {2147483647, true, true},
        {500, false, false},  // no flag: nothing
    }));
    Frame();  // the board starts, builds its cells and raises BoardCreated
    EXPECT_EQ(log.Count(LogLevel::Error, "LoaderStart"), 1);
    EXPECT_TRUE(Cell(2, 2)->Drowed && Cell(2, 2)->Blocked);
    EXPECT_TRUE(!Cell(3, 8)->Drowed && Cell(3, 8)->Blocked);
    EXPECT_TRUE(Cell(4, 44)->Drowed && Cell(4, 44)->Blocked);
    EXPECT_FALSE(Cell(1, 0)->Drowed);
    EXPECT_FALSE(Cell(7, 52)->Drowed || Cell(7, 52)->Blocked);  // 500
    EXPECT_EQ(Dug().size(), 2u);
    EXPECT_EQ(Blocked().size(), 252u + 3u);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 1) << "out-of-range records are ignored silently";
}

TEST_F(LoaderTest, LoadedNoticeComesAfterTheLoadingWait) {
    auto data = BoardData::LoadNamed("sample_records");
    ASSERT_TRUE(data) << data.Error();
    MakeLevel(std::make_shared<BoardData>(data.Value()));
    Frame();
    float started = Time::GameTime();
    EXPECT_EQ(TestCreateMultipleNodeRenderer::RefreshNumber, 5000);
    EXPECT_GT(board->CheckNeigbornQuene().size(), 10u) << "the data queued the refresh of its cells";
    while (loadedNotices == 0 && Time::GameTime() < started + 2) Frame();
    ASSERT_EQ(loadedNotices, 1);
    EXPECT_GE(Time::GameTime() - started, 0.2f - 1e-4f);
    EXPECT_LE(Time::GameTime() - started, 0.3f);
    EXPECT_EQ(TestCreateMultipleNodeRenderer::RefreshNumber, 50);
    EXPECT_LE(board->CheckNeigbornQuene().size(), 10u);
    RunFor(1);
    EXPECT_EQ(loadedNotices, 1);
    // Loading again applies the records again and reports a second time.
    loader->Load();
    RunFor(0.5f);
    EXPECT_EQ(loadedNotices, 2);
}

TEST_F(LoaderTest, EmptyListStillWaitsAndReports) {
    MakeLevel(DataOf({}));
    RunFor(0.3f);
    EXPECT_EQ(loadedNotices, 1) << "an empty list still waits and reports";
}

TEST_F(LoaderTest, BrokenDataStillLoadsTheLevelAndIsReported) {
    setenv("BURROW_CONTENT", TempDir().c_str(), 1);
    std::ofstream(TempDir() / "boards" / "broken.json") << "{\"map\": [\"..\",\n\".x\"]}";
    LogCapture log;
    MakeLevel(nullptr);
    // MakeLevel set Data directly; a level names its file instead.
    GameObject* o = Make("loader2");
    o->SetActive(false);
    auto* named = o->AddComponent<BoardSaverSeter>();
    named->Nodes = board;
    named->DataName = "broken";
    o->SetActive(true);
    EXPECT_EQ(log.Count(LogLevel::Error, "broken.json: line 2: row 1, column 1: unknown character 'x'"), 1);
    EXPECT_EQ(named->Data, nullptr);
    RunFor(0.3f);
    EXPECT_EQ(loadedNotices, 2) << "both loaders report; the broken one without marks";
    EXPECT_EQ(log.Count(LogLevel::Error, "no board data"), 2);

    // AutoSet off: nothing subscribes, Load runs only by hand.
    loadedNotices = 0;
    GameObject* manual = Make("manual");
    manual->SetActive(false);
    auto* m = manual->AddComponent<BoardSaverSeter>();
    m->AutoSet = false;
    m->Nodes = board;
    manual->SetActive(true);
    board->BoardCreated.Invoke();
    RunFor(0.3f);
    EXPECT_EQ(loadedNotices, 2);  // the two subscribed loaders, not the manual one
}

TEST_F(LoaderTest, SaveThenLoadGivesBackTheSameBoard) {
    for (const char* sample : {"sample_records", "sample_map"}) {
        SCOPED_TRACE(sample);
        std::string path = CopyToTemp(sample, "painted");
        std::string original = ReadAll(path);
        auto data = BoardData::LoadFile(path);
        ASSERT_TRUE(data) << data.Error();
        auto form = data->Shape.Form;
        MakeLevel(std::make_shared<BoardData>(data.Value()));
        Frame();
        // Saved with nothing painted: the file is as it was, byte for byte.
        {
            LogCapture log;
            loader->Save();
            EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
            EXPECT_EQ(ReadAll(path), original);
        }
        // What the board holds by itself (its blocked border ring) is no
        // painting: an obstacle's cell blocked in play is not saved either.
        auto marks = [&] {
            std::vector<BoardData::CellMarks> m;
            for (auto& ref : board->Meshes)
                m.push_back(ref.Get() ? BoardData::CellMarks{ref->Drowed, ref->Blocked} : BoardData::CellMarks{});
            return m;
        };
        board->SetBlocked(board->GetNormalIndex(50, 50), true);
        auto before = marks();
        // Paint: dig a channel, block a rock, fill a cell back in.
        for (int y = 20; y < 30; ++y) board->SetDrowedAt(40, y);
        board->SetBlocked(board->GetNormalIndex(45, 45), true);
        board->Erase(board->GetNormalIndex(31, 12));
        // The editor hands over the cells that changed under its brush.
        auto after = marks();
        for (size_t i = 0; i < after.size(); ++i)
            if (!(after[i] == before[i])) loader->Painted[int(i)] = after[i];
        board->SetBlocked(board->GetNormalIndex(50, 50), false);  // as the fresh level below has it
        auto dug = Dug(), blocked = Blocked();
        LogCapture log;
        loader->Save();
        EXPECT_TRUE(loader->Painted.empty()) << "saved: nothing painted is left unsaved";
        EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
        EXPECT_EQ(ReadAll(path + ".bak"), original);
        auto saved = BoardData::LoadFile(path);
        ASSERT_TRUE(saved) << saved.Error();
        EXPECT_EQ(saved->Shape.Form, form);
        EXPECT_EQ(saved->DataList, loader->Data->DataList);

        // A fresh level from the saved file, compared before any refresh pass
        // can let cells between dug neighbours dig themselves.
        scene = std::make_unique<Scene>(); engine::LatchInputEachFrame(*scene);
        MakeLevel(std::make_shared<BoardData>(saved.Value()), false);
        board->Init();
        EXPECT_EQ(Dug(), dug);
        EXPECT_EQ(Blocked(), blocked);
        scene = std::make_unique<Scene>(); engine::LatchInputEachFrame(*scene);
    }
}

TEST_F(LoaderTest, SaveNeverWritesWithoutASourceFile) {
    setenv("BURROW_CONTENT", TempDir().c_str(), 1);
    fs::path broken = TempDir() / "boards" / "broken.json";
    std::ofstream(broken) << "{\"records\": [";
    MakeLevel(DataOf({{130, true, false}}));  // built in memory: no file
    GameObject* o = Make("named");
    o->SetActive(false);
    auto* named = o->AddComponent<BoardSaverSeter>();
    named->Nodes = board;
    named->DataName = "broken";
    o->SetActive(true);
    Frame();
    LogCapture log;
    loader->Save();
    named->Save();
    EXPECT_EQ(log.Count(LogLevel::Error, "no file to save to"), 2);
    EXPECT_EQ(ReadAll(broken), "{\"records\": [");
    EXPECT_FALSE(fs::exists(broken.string() + ".bak"));
}

TEST_F(LoaderTest, StampingWithAnOffsetAndItsOverlay) {
    MakeBoard(64);
    MakeRenderTransform({1, 9, 2}, {2, 3, 4});
    LogCapture log;
    auto* stamp = Spawn<PardLoaderUtility>("stamp");
    stamp->Nodes = board;
    stamp->RenderTransform = renderTransform;
    stamp->ChangedPosition = {10, 5};
    stamp->Data = DataOf({
        {130, true, false},          // (2, 2) -> (12, 7)
        {2 * 64 + 60, true, false},  // (2, 60) -> (12, 65): off the board, dropped
        {2 * 64 + 60, false, true},  // the same, blocked: flat index 12 * 64 + 65 is (13, 1)
        {3 * 64 + 1, true, true},    // (3, 1) -> (13, 6): dug and blocked
    });
    stamp->Load();
    EXPECT_EQ(Dug(), (std::vector<GridPoint>{{12, 7}, {13, 6}}));
    EXPECT_EQ(Blocked(), (std::vector<GridPoint>{{13, 1}, {13, 6}}));
    // Shifted to a negative y the block lands in the previous column; below
    // flat index 0 it is dropped.
    stamp->ChangedPosition = {0, -3};
    stamp->Data = DataOf({{3 * 64 + 1, false, true}, {1, false, true}});
    stamp->Load();
    EXPECT_TRUE(Cell(2, 62)->Blocked);
    EXPECT_EQ(Blocked().size(), 3u);
    EXPECT_EQ(TestCreateMultipleNodeRenderer::RefreshNumber, 50) << "no loading wait";
    EXPECT_EQ(log.Count(LogLevel::Error, "LoaderStart"), 0);

    stamp->ChangedPosition = {10, 5};
    stamp->Data = DataOf({{130, true, true}, {0, false, true}});
    Overlay overlay;
    stamp->DrawOverlay(overlay);
    ASSERT_EQ(overlay.Commands().size(), 3u);
    auto at = [](float x, float y) { return Vec3{1 + 2 * x + 1, 1.5f, 2 + 3 * y + 2}; };
    EXPECT_EQ(overlay.Commands()[0].A, at(12, 7));
    EXPECT_EQ(overlay.Commands()[0].Tint, Color::Green());
    EXPECT_EQ(overlay.Commands()[1].A, at(12, 7));
    EXPECT_EQ(overlay.Commands()[1].Tint, Color::Red());
    EXPECT_EQ(overlay.Commands()[2].A, at(10, 5));
    EXPECT_EQ(overlay.Commands()[2].B, (Vec3{2, 3, 4}));
    EXPECT_EQ(overlay.Commands()[2].Kind, Overlay::Shape::Cube);
    stamp->Data = nullptr;
    overlay.Clear();
    stamp->DrawOverlay(overlay);
    EXPECT_TRUE(overlay.Commands().empty());
}

// The board joins from its own copies of the cells' pieces; the copies must follow
// the loader and the editor's board commands exactly as the cells do.
TEST_F(LoaderTest, LoadedBoardJoinsFromItsCopiesAsFromItsCells) {
    auto data = BoardData::LoadNamed("sample_records");
    ASSERT_TRUE(data) << data.Error();
    MakeLevel(std::make_shared<BoardData>(data.Value()));
    auto expectSame = [&](const char* when) {
        std::vector<Vec3> pv, cv;
        std::vector<int> pt, ct;
        board->JoinPieces(0, board->Meshes.size(), pv, pt);
        JoinCellPieces(board->Meshes, cv, ct);
        EXPECT_GT(cv.size(), 100u) << when;
        EXPECT_TRUE(pv == cv && pt == ct) << when;
        board->PartRenderer[0]->VerticesAndTris();
        EXPECT_TRUE(board->PartRenderer[0]->JoinedVertices() == cv && board->PartRenderer[0]->JoinedTriangles() == ct)
            << when;
    };
    Frame();
    expectSame("the records, before any check");
    RunFor(0.5f);
    ASSERT_EQ(loadedNotices, 1);
    expectSame("the loading wait");
    ASSERT_TRUE(Registry::RunCommand(loader, "Load"));  // the editor's load, over the loaded board
    expectSame("loading again");
    for (int y = 10; y < 20; ++y) board->Erase(board->GetNormalIndex(20, y));
    expectSame("erases");
    for (int y = 8; y < 22; ++y) board->HardRefresh({21, y});
    expectSame("hard refreshes");
    RunFor(0.5f);
    expectSame("settling");
}
