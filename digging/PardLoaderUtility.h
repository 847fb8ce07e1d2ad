#pragma once
// Authoring tool: stamps board data onto a board at an offset and shows the
// data's marks in the editor overlay. The game never calls it.

#include <memory>
#include <string>

#include "digging/BoardData.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class TestCreateMultipleNodeRenderer;

class PardLoaderUtility : public engine::Component {
    BURROW_COMPONENT(PardLoaderUtility)
public:
    engine::GridPoint ChangedPosition{0, 0};
    std::shared_ptr<BoardData> Data;
    engine::Ref<TestCreateMultipleNodeRenderer> Nodes;
    engine::Ref<engine::GameObject> RenderTransform;
    // Authored as "Data": the board file under content/boards/, read by the
    // content loader as for BoardSaverSeter.
    std::string DataName;

    void Load();

protected:
    void Awake() override;
    void OnDrawOverlay(engine::Overlay& overlay) override;

private:
    // Board coordinate of a record after the offset.
    engine::GridPoint shifted(int pos) const;
};
