#include <algorithm>
#include <cmath>
#include <string>

#include "app/EditorTools.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "engine/content/ContentWriter.h"
#include "engine/core/Scene.h"

namespace burrow {

using namespace engine;

namespace {

/// The copy's number within its repeated entry ("cell1_crowd/3" -> 3).
int copyNumber(const GameObject* o) {
    size_t slash = o->Id.rfind('/');
    return slash == std::string::npos ? -1 : std::atoi(o->Id.c_str() + slash + 1);
}

/// Where the k-th character of a crowd stands around its point: the sunflower
/// spiral the levels' "disc" arrangement uses, at the levels' spacing.
Vec3 discPlace(Vec3 centre, int k) {
    constexpr double spacing = 1.2;
    double r = spacing * std::sqrt(k + 0.5) * 0.6;
    double a = k * 2.39996322972865;
    return {centre.x + float(r * std::cos(a)), centre.y, centre.z + float(r * std::sin(a))};
}

}  // namespace

int CrowdSizeOf(GameObject* o) {
    auto* cell = o ? o->GetComponent<CharacterCell>() : nullptr;
    if (!cell) return -1;
    int n = 0;
    for (const auto& ref : cell->CurentCharacters) n += ref.Get() != nullptr;
    return n;
}

CrowdResize ResizeCrowd(Scene& scene, GameObject* o, int size) {
    CrowdResize out;
    auto* cell = o ? o->GetComponent<CharacterCell>() : nullptr;
    if (!cell) {
        out.Error = "not a character cell";
        return out;
    }
    if (cell->curentStatus == CharacterCell::CurentStatus::Move ||
        cell->curentStatus == CharacterCell::CurentStatus::Waithing) {
        // Characters on their way or in a fight belong to that move; pause first.
        out.Error = "the crowd is walking or fighting; change it while it stands";
        return out;
    }
    std::erase_if(cell->CurentCharacters, [](const Ref<CharactersController>& r) { return !r.Get(); });
    // The crowd's copies: those of its first repeated entry (the level's own;
    // characters it collected in play come after them); other members stay.
    std::string entry;
    for (const auto& ref : cell->CurentCharacters)
        if (std::string e = ContentWriter::RepeatedEntryId(ref->gameObject()); !e.empty() && entry.empty()) entry = e;
    if (entry.empty()) {
        out.Error = "its characters are not copies of one entry of the level";
        return out;
    }
    std::vector<CharactersController*> copies;
    for (const auto& ref : cell->CurentCharacters)
        if (ContentWriter::RepeatedEntryId(ref->gameObject()) == entry) copies.push_back(ref.Get());
    int others = int(cell->CurentCharacters.size() - copies.size());
    if (size - others < 1) {
        out.Error = "at least " + std::to_string(others + 1) + " (one copy of " + entry + ")";
        return out;
    }
    int want = size - others;
    bool handedOut = copies.front()->Cells.Get() == cell;  // the level has loaded and given the crowd its cell
    int next = 0;
    for (CharactersController* c : copies) next = std::max(next, copyNumber(c->gameObject()) + 1);
    while (int(copies.size()) < want) {
        GameObject* model = copies.front()->gameObject();
        int k = next++;
        GameObject* made = scene.Instantiate(model, discPlace(cell->PointPosition(), k), model->transform()->Rotation(),
                                             model->Parent());
        made->Id = entry + "/" + std::to_string(k);
        std::string name = model->Name.substr(0, model->Name.rfind(' '));
        made->Name = name + " " + std::to_string(k);
        auto* ch = made->GetComponent<CharactersController>();
        if (!ch) break;
        cell->CurentCharacters.push_back(ch);
        copies.push_back(ch);
        if (handedOut) {
            ch->Cells = cell;
            ch->CurentType = cell->CellType;
            ch->Init();
        }
    }
    while (int(copies.size()) > want) {
        CharactersController* gone = copies.back();
        copies.pop_back();
        std::erase_if(cell->CurentCharacters, [&](const Ref<CharactersController>& r) { return r.Get() == gone; });
        scene.Destroy(gone->gameObject());
    }
    out.Done = true;
    out.Copy = copies.front()->gameObject();
    out.Count = int(copies.size());
    return out;
}

}  // namespace burrow
