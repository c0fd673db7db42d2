/*
 * Starts one of two tables and afterwards finds the running one by looking up its object's name in
 * the scene. No state is kept here, so the scene alone decides what these calls report.
 */
#include "tables/Tables.h"

#include "doudizhu/table/DoudizhuTable.h"
#include "xiangqi/table/XiangqiTable.h"

namespace SorrelDesktop {

bool Tables::ChessRequested(Platform::Scene& scene) {
    return XiangqiTable::Requested(scene);
}

void Tables::Boot(Platform::Scene& scene) {
    if (ChessRequested(scene)) {
        XiangqiTable::Boot(scene);
        return;
    }
    DoudizhuTable::Boot(scene);
}

bool Tables::Deliver(Platform::Scene& scene, const std::string& command) {
    // The chess table gets the command only when the card table's object did not take it.
    return scene.SendCommand(DoudizhuTable::ObjectName, command) ||
           scene.SendCommand(XiangqiTable::ObjectName, command);
}

bool Tables::Runs(const Platform::Scene& scene) {
    return CardTableRuns(scene) || scene.FindObject(XiangqiTable::ObjectName) != nullptr;
}

bool Tables::CardTableRuns(const Platform::Scene& scene) {
    return scene.FindObject(DoudizhuTable::ObjectName) != nullptr;
}

std::optional<TableSwitches> Tables::CardTableSwitches(const Platform::Scene& scene) {
    const Platform::SceneObject* object = scene.FindObject(DoudizhuTable::ObjectName);
    // A scene without the object, an object without the component and a table without a controller
    // all pass a null down to the single test below.
    const DoudizhuTable* table = object != nullptr ? object->Get<DoudizhuTable>() : nullptr;
    const TableController* controller = table != nullptr ? table->Controller() : nullptr;
    if (controller == nullptr) {
        return std::nullopt;
    }
    return TableSwitches{controller->MusicEnabled, controller->EffectsEnabled,
                         controller->VisualMode,   controller->BriefWording,
                         controller->AutoPlay,     controller->AutoPass,
                         controller->Level};
}

}  // namespace SorrelDesktop
