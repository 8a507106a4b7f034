/*
 * Supplies the task page and its editor with the program's TV walls, data store and camera titles,
 * as a set of hooks. The walls are gathered by walking the department tree of the merged
 * organisation, and each wall's screens are flattened into records numbered from 0. The hooks look
 * up the current logic module and the walls when they are called, not when they are made. They
 * hold the context by reference, so it must outlive every copy of the services.
 */
#include "client/tvwall/matrixtaskpageservices.h"

#include <algorithm>

#include "base/log/clogger.h"
#include "client/shell/clientcontext.h"
#include "client/shell/logicmodules.h"
#include "client/shell/tvwalldocuments.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/organization/tvwallorganization.h"

namespace {

constexpr int kMaxScreens = 32;
constexpr int kBlankPart = 2;

void CollectWalls(const TVWallDepartment& department, std::vector<MatrixTaskWall>* out)
{
    // A department's own walls come before those of its child departments; the walls hook sorts
    // the result by id afterwards.
    for (const auto& entry : department.tvWalls.Items()) {
        const TVWall& wall = *entry.second;
        MatrixTaskWall w;
        w.id = static_cast<int32_t>(wall.id);
        w.name = wall.name;
        w.rightValue = wall.rightValue;
        w.screens = MatrixTaskWallScreens(wall, &w.screenCount);
        out->push_back(std::move(w));
    }
    for (const auto& child : department.departments.Items())
        CollectWalls(*child.second, out);
}

const TVWall* FindWall(const TVWallDepartment& department, int32_t id)
{
    for (const auto& entry : department.tvWalls.Items()) {
        if (static_cast<int32_t>(entry.second->id) == id)
            return entry.second;
    }
    for (const auto& child : department.departments.Items()) {
        // Depth first: the search ends at the first wall with the id, and null means that neither
        // this department nor one below it has the wall.
        if (const TVWall* wall = FindWall(*child.second, id))
            return wall;
    }
    return nullptr;
}

MatrixTaskScreen RecordOf(const TVWallScreen& screen)
{
    MatrixTaskScreen record;
    record.decoderId = screen.decoder;
    // A channelnum of 0 means no decoder channel: the record gets channel 0 and is marked
    // unusable, so a channel of 0 alone does not tell the two cases apart.
    record.channel = screen.channelnum != 0 ? screen.OutputIndex() : 0;
    record.usable = screen.channelnum != 0;
    record.name = screen.screenname;
    return record;
}

}  // namespace

CMatrixTaskModel::Screens MatrixTaskWallScreens(const TVWall& wall, int* count)
{
    CMatrixTaskModel::Screens screens;
    int k = 0;
    bool dropped = false;
    auto place = [&](const TVWallScreen& screen) {
        // The index grows only when a screen is placed, so the keys run from 0 without gaps; with
        // 33 screens the last is left out and k stays 32.
        if (k >= kMaxScreens) {
            dropped = true;
            return;
        }
        screens[k++] = RecordOf(screen);
    };
    for (const auto& entry : wall.screens.Items())
        place(*entry.second);
    for (const auto& big : wall.bigScreens.Items()) {
        for (const auto& part : big.second->screens.Items()) {
            // A blank part uses up no index: of three parts with a blank one in the middle, the
            // others get neighbouring numbers.
            if (part.second->type != kBlankPart)
                place(*part.second);
        }
    }
    if (dropped)
        QEL_LOG(LOG_WARNING, "TV wall %u: screens beyond the 32nd are not placed", wall.id);
    if (count != nullptr)
        *count = k;
    return screens;
}

MatrixTaskPageServices MatrixTaskPageServices::Defaults(const ClientContext& context, CDataCenter* given)
{
    // organization, liveSource and liveSelection are not set here; the editor then shows its own
    // copy of the store's tree and skips the live view's part of OpenTask.
    MatrixTaskPageServices s;
    s.context = &context;
    s.model = MatrixTaskServices::Defaults(context, given);
    s.walls = [&context] {
        std::vector<MatrixTaskWall> walls;
        context.TvWalls().WithTvWalls([&](const TVWallOrganization& merged) {
            for (const auto& department : merged.departments.Items())
                CollectWalls(*department.second, &walls);
        });
        std::stable_sort(walls.begin(), walls.end(),
                         [](const MatrixTaskWall& a, const MatrixTaskWall& b) { return a.id < b.id; });
        return walls;
    };
    s.withWall = [&context](int32_t wallId, const std::function<void(const TVWall*)>& visit) {
        context.TvWalls().WithTvWalls([&](const TVWallOrganization& merged) {
            const TVWall* found = nullptr;
            for (const auto& department : merged.departments.Items()) {
                if (found == nullptr)
                    found = FindWall(*department.second, wallId);
            }
            // visit is called once even if no wall was found, then with null. It runs inside
            // WithTvWalls, so the wall should be used there and not kept.
            visit(found);
        });
    };
    s.store = [given, &context]() -> CDataCenter* {
        CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
        // A store given by the caller wins over the logic module's; with neither, the result is
        // null.
        return given != nullptr ? given : logic != nullptr ? logic->GetDataCenter() : nullptr;
    };
    s.cameraName = [given, &context](const std::string& id) {
        CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
        CDataCenter* store = given != nullptr ? given : logic != nullptr ? logic->GetDataCenter() : nullptr;
        if (store == nullptr)
            return std::string();
        char title[256] = {};
        // An empty title from the first look-up counts as not found, so that the second look-up
        // gets its turn.
        if (store->GetTitle(id.c_str(), true, title, sizeof(title)) == 0 && title[0] != '\0')
            return std::string(title);
        if (store->GetTitle(id.c_str(), false, title, sizeof(title)) == 0)
            return std::string(title);
        return std::string();
    };
    return s;
}
