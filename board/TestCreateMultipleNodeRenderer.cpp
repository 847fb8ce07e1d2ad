#include "board/TestCreateMultipleNodeRenderer.h"

#include <string>

#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace engine;

BURROW_REGISTER(TestCreateMultipleNodeRenderer) {
    type.Field("RefObject", &TestCreateMultipleNodeRenderer::RefObject);
    // Each row of AmountOnRow cells is built at start: the loader counts them against its budget.
    type.Field("AmountOnRow", &TestCreateMultipleNodeRenderer::AmountOnRow, {1, 1024}).SizesObjects(2);
    type.Field("PartRenderer", &TestCreateMultipleNodeRenderer::PartRenderer);
    type.Field("AutoInit", &TestCreateMultipleNodeRenderer::AutoInit);
    type.Field("BlockLastLines", &TestCreateMultipleNodeRenderer::BlockLastLines);
    type.Field("BoardCreated", &TestCreateMultipleNodeRenderer::BoardCreated);
    type.Command("Init", &TestCreateMultipleNodeRenderer::Init);
    type.Command("Refresh", &TestCreateMultipleNodeRenderer::Refresh);
}

// A clone keeps the authored values; cells and the queue belong to one board.
TestCreateMultipleNodeRenderer::TestCreateMultipleNodeRenderer(const TestCreateMultipleNodeRenderer& o)
    : Component(o),
      RefObject(o.RefObject),
      AmountOnRow(o.AmountOnRow),
      PartRenderer(o.PartRenderer),
      AutoInit(o.AutoInit),
      BlockLastLines(o.BlockLastLines),
      BoardCreated(o.BoardCreated) {}

void TestCreateMultipleNodeRenderer::Awake() {
    Time::SetTargetFrameRate(60);
    Instance = this;
}

void TestCreateMultipleNodeRenderer::Start() {
    if (AutoInit) Init();
}

void TestCreateMultipleNodeRenderer::LateUpdate() { Check(); }

MeshCreator* TestCreateMultipleNodeRenderer::cellAt(int index) const {
    if (index < 0 || index >= int(Meshes.size())) return nullptr;
    return Meshes[index].Get();
}

bool TestCreateMultipleNodeRenderer::IsDrowed(GridPoint pos) const {
    MeshCreator* cell = cellAt(pos);
    return cell && cell->Drowed;
}

Node* TestCreateMultipleNodeRenderer::GetNode(GridPoint pos) const {
    MeshCreator* cell = cellAt(pos);
    return cell ? cell->node.get() : nullptr;
}

std::shared_ptr<Node> TestCreateMultipleNodeRenderer::GetNodeShared(GridPoint pos) const {
    MeshCreator* cell = cellAt(pos);
    return cell ? cell->node : nullptr;
}

void TestCreateMultipleNodeRenderer::SetDrowed(int x, int y) {
    if (MeshCreator* cell = cellAt(GridPoint{x, y})) cell->Drow();
}

bool TestCreateMultipleNodeRenderer::SetDrowedAt(int x, int y) {
    MeshCreator* cell = cellAt(GridPoint{x, y});
    if (!cell || cell->Drowed) return false;
    cell->Drow();
    return true;  // also for a blocked cell, which stays undug
}

void TestCreateMultipleNodeRenderer::HardRefresh(GridPoint pos) {
    if (MeshCreator* cell = cellAt(pos)) cell->HardRefresh();
}

void TestCreateMultipleNodeRenderer::AddToRefreshNeichborn(GridPoint pos) {
    if (!onBoard(pos)) return;
    int index = GetNormalIndex(pos.x, pos.y);
    if (!cellAt(index)) return;
    if (queued.size() < Meshes.size()) queued.resize(Meshes.size(), 0);
    if (queued[index]) return;  // a waiting cell keeps its place
    queued[index] = 1;
    checkNeigbornQuene.push_back(index);
}

bool TestCreateMultipleNodeRenderer::IsQueued(GridPoint pos) const {
    if (!onBoard(pos)) return false;
    size_t index = size_t(GetNormalIndex(pos.x, pos.y));
    return index < queued.size() && queued[index];
}

void TestCreateMultipleNodeRenderer::SetDrowed(int x) {
    if (x < 0 || x >= AmountOnRow * AmountOnRow) return;
    if (MeshCreator* cell = cellAt(x)) cell->Drow();
}

void TestCreateMultipleNodeRenderer::Erase(int x) {
    if (x < 0 || x >= AmountOnRow * AmountOnRow) return;
    if (MeshCreator* cell = cellAt(x)) cell->Erase();
}

void TestCreateMultipleNodeRenderer::SetBlocked(int x, bool blocked) {
    if (x < 0 || x >= AmountOnRow * AmountOnRow) return;
    if (MeshCreator* cell = cellAt(x)) cell->Blocked = blocked;
}

void TestCreateMultipleNodeRenderer::Init() {
    const int n = AmountOnRow;
    const int total = n * n;
    GameObject* cellTemplate = RefObject.Get();
    if (!cellTemplate || !cellTemplate->GetComponent<MeshCreator>()) {
        // The level must give a cell template; without one there is nothing to build.
        Log::Error("TestCreateMultipleNodeRenderer: RefObject missing or without MeshCreator on " +
                   (gameObject() ? gameObject()->Name : std::string("board")));
        return;
    }
    const int parts = int(PartRenderer.size());
    // Guard against an empty list or one that does not divide N²: the last part takes the rest.
    const int perPart = parts > 0 ? std::max(1, total / parts) : 1;
    if (parts == 0) Log::Warning("TestCreateMultipleNodeRenderer: no PartRenderer; cells are not shown");
    const size_t first = Meshes.size();
    Meshes.reserve(first + size_t(total));

    for (int i = 0; i < total; ++i) {
        GameObject* o = Instantiate(cellTemplate, gameObject());
        MeshCreator* cell = o->GetComponent<MeshCreator>();
        if (parts > 0) {
            MeshPartRenderer* part = PartRenderer[std::min(i / perPart, parts - 1)].Get();
            cell->PartRenderer = part;
            if (part) part->OllNodes.push_back(cell);
        }
        Meshes.push_back(cell);
    }

    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            MeshCreator* cell = Meshes[first + size_t(GetNormalIndex(x, y))].Get();
            if (BlockLastLines && (x == 0 || y == 0 || x == n - 1 || y == n - 1)) cell->Blocked = true;
            cell->pos = {x, y};
            cell->FirstTimeInit(this);
        }
    }

    // Only now does every cell have a node to link to.
    for (int i = 0; i < total; ++i) Meshes[first + size_t(i)]->CreateNode();

    BoardCreated.Invoke();
}

void TestCreateMultipleNodeRenderer::Refresh() {
    for (auto& ref : Meshes) {
        if (MeshCreator* cell = ref.Get()) {
            cell->Changed = true;
            cell->Init();
        }
    }
}

void TestCreateMultipleNodeRenderer::Check() {
    if (checkNeigbornQuene.empty()) return;
    int count = int(checkNeigbornQuene.size());
    int k = count > RefreshNumber ? RefreshNumber : count - 1;
    if (k < 0) return;
    // The oldest k + 1 entries, newest of them first. Entries appended by the checks land
    // behind k. Positions 0..k are dropped in one go after the loop; a checked cell leaves the
    // membership at once, so it can be queued again by a later check of this pass.
    for (int i = k; i >= 0; --i) {
        int index = checkNeigbornQuene[i];
        if (MeshCreator* cell = cellAt(index)) cell->CeckNeicborn();
        queued[index] = 0;
    }
    checkNeigbornQuene.erase(checkNeigbornQuene.begin(), checkNeigbornQuene.begin() + k + 1);
}

void TestCreateMultipleNodeRenderer::StardLoadWaithing(CalbackIe call) {
    StartRoutine(WaithUntilRefreshComplitedStart(std::move(call)));
}

// Loading wait: a large budget until the queue that the level's data caused has
// drained to a handful, then back to the normal budget and tell the caller.
Routine TestCreateMultipleNodeRenderer::WaithUntilRefreshComplitedStart(CalbackIe call) {
    ++loadingWait;
    RefreshNumber = 5000;
    co_await WaitSeconds{0.1f};
    while (checkNeigbornQuene.size() > 10) co_await EndOfFrame{};
    co_await WaitSeconds{0.1f};
    RefreshNumber = 50;
    --loadingWait;
    call.Invoke();
}
