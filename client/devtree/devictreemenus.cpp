// The device tree panel's context menus and their commands.
#include "client/devtree/devictreemenus.h"

#include <algorithm>
#include <cstdlib>

#include "client/shell/clientconfig.h"
#include "platform/ui/cmenu.h"

namespace {

using Node = IOrganizationView::Node;

}  // namespace

std::vector<TreeMenuItem> CDevicTreeMenus::ContextMenuFor(HTREEITEM item, CMyTreeCtrl* tree)
{
    std::vector<TreeMenuItem> menu;
    if (tree == nullptr)
        return menu;
    if (tree == &owner_.organizationTree_ && owner_.TvWallOfItem(item) >= 0) {
        menu.push_back({ID_TREE_OPEN_TVWALL, owner_.services_.translate("OpenTvWall"), true, false, {}});
        menu.push_back({ID_TREE_CLEAN_TVWALL, owner_.services_.translate("CleanTvWall"), true, false, {}});
        return menu;
    }
    Node node = owner_.NodeOf(*tree, item);
    if (node == nullptr)
        return menu;
    MenuContext c;
    c.visitor = owner_.services_.visitorMode && owner_.services_.visitorMode();
    c.target = owner_.services_.talkTarget ? owner_.services_.talkTarget() : std::pair<std::string, int>{};
    c.talkRuns = !c.target.first.empty();
    c.tvWalls = TvWallNames();
    const int type = owner_.view_->Type(node);
    if (type == IOrganizationView::kDecoder)
        return MatrixOutputMenu(owner_.view_->IsOnline(node), false, owner_.view_->IsOnline(node));
    if (type == IOrganizationView::kChannel)
        return ChannelMenu(node, c);
    if (type == IOrganizationView::kDevice)
        return DeviceMenu(node, tree, c);
    if (type == IOrganizationView::kMatrix) {
        if (!c.tvWalls.empty())
            menu.push_back(TvWallMenu(c, owner_.view_->IsOnline(node)));
        if (owner_.services_.openMatrixStatus)
            menu.push_back({ID_TREE_MATRIX_STATUS, owner_.services_.translate("MatrixDevStatus"), true, false, {}});
        return menu;
    }
    if (type == IOrganizationView::kAlarmOut && tree == &owner_.resultTree_ && owner_.currentTab_ == kTabAlarmOut) {
        menu.push_back({1, owner_.services_.translate("Open"), true, false, {}});
        menu.push_back({2, owner_.services_.translate("Close"), true, false, {}});
    }
    return menu;
}

TreeMenuItem CDevicTreeMenus::TvWallMenu(const MenuContext& c, bool build)
{
    TreeMenuItem output{ID_TREE_MATRIX_OUTPUT, owner_.services_.translate("MatrixOutput"), true, true, {}};
    if (build)
        for (size_t i = 0; i < c.tvWalls.size(); ++i)
            output.children.push_back({static_cast<UINT>(ID_TREE_TVWALL_FIRST + i), c.tvWalls[i], true, false, {}});
    return output;
}

bool CDevicTreeMenus::HasSubStream(Node device) const
{
    if (owner_.services_.hasSubStream)
        return owner_.services_.hasSubStream(owner_.view_->Id(device));
    return owner_.view_ == &owner_.snapshot_ && COrganizationSnapshot::N(device)->subStream == 1;
}

std::vector<TreeMenuItem> CDevicTreeMenus::ChannelMenu(Node node, const MenuContext& c)
{
    std::vector<TreeMenuItem> menu;
    Node device = owner_.view_->DeviceOf(node);
    if (device != nullptr && owner_.view_->Type(device) == IOrganizationView::kDecoder)
        return MatrixOutputMenu(true, true, true);
    if (!owner_.IsDeviceOrMatrix(device))
        return menu;
    const bool right = owner_.view_->Grants(device, RIGHT_LIVE_VIEW, owner_.view_->ChannelNumber(node));
    if (owner_.view_->TypeText(device) == "SVR") {
        const bool mine =
            c.target.first == owner_.view_->Id(device) && c.target.second == owner_.view_->ChannelNumber(node);
        menu.push_back({ID_TREE_START_TALK,
                        owner_.services_.translate(mine ? "StopTalk" : "StartTalk"),
                        mine || !c.talkRuns,
                        false,
                        {}});
    }
    if (HasSubStream(device) && !c.visitor) {
        menu.push_back({ID_TREE_MAJOR, owner_.services_.translate("Major"), right, false, {}});
        menu.push_back({ID_TREE_ACCESSORY, owner_.services_.translate("Accessory"), right, false, {}});
    }
    if (!c.tvWalls.empty()) {
        TreeMenuItem output = TvWallMenu(c, true);
        output.enabled = right;
        menu.push_back(output);
    }
    return menu;
}

std::vector<TreeMenuItem> CDevicTreeMenus::DeviceMenu(Node node, CMyTreeCtrl* tree, const MenuContext& c)
{
    std::vector<TreeMenuItem> menu;
    if (owner_.view_->TypeText(node) == "SVR")
        return menu;
    if (tree == &owner_.resultTree_ && owner_.currentTab_ == kTabAlarmOut)
        return menu;
    const bool online = owner_.view_->IsOnline(node);
    const bool mine = c.target.first == owner_.view_->Id(node) && c.target.second == -1;
    menu.push_back({ID_TREE_START_TALK,
                    owner_.services_.translate(mine ? "StopTalk" : "StartTalk"),
                    mine || (!c.talkRuns && online),
                    false,
                    {}});
    if (owner_.services_.deviceKnown && !owner_.services_.deviceKnown(owner_.view_->Id(node)))
        menu.push_back({ID_TREE_MATRIX_OUTPUT, owner_.services_.translate("MatrixOutput"), false, false, {}});
    else
        menu.push_back(TvWallMenu(c, online));
    if (owner_.IsIpc(node) && HasSubStream(node) && online && !c.visitor) {
        const bool right = owner_.view_->CarriesRight(node, RIGHT_LIVE_VIEW);
        menu.push_back({ID_TREE_MAJOR, owner_.services_.translate("Major"), right, false, {}});
        menu.push_back({ID_TREE_ACCESSORY, owner_.services_.translate("Accessory"), right, false, {}});
    }
    return menu;
}

// The "VMS" menu of a decoder or one of its outputs: "MatrixOutput" with the monitor scheme's
// projects (from 34000) and tasks (from 34200), built or left empty, and the cancel of the output.
std::vector<TreeMenuItem> CDevicTreeMenus::MatrixOutputMenu(bool build, bool singleOutput, bool enabled)
{
    owner_.outputProjects_.clear();
    owner_.outputTasks_.clear();
    TreeMenuItem output{ID_TREE_MATRIX_OUTPUT, owner_.services_.translate("MatrixOutput"), true, true, {}};
    if (build && owner_.services_.monitorSchemeNames) {
        auto [projects, tasks] = owner_.services_.monitorSchemeNames();
        for (size_t i = 0; i < projects.size() && i <= 100; ++i) {
            output.children.push_back({static_cast<UINT>(ID_TREE_PROJECT_FIRST + i), projects[i], true, false, {}});
            owner_.outputProjects_.push_back(projects[i]);
        }
        for (size_t i = 0; i < tasks.size() && i <= 100; ++i) {
            output.children.push_back({static_cast<UINT>(ID_TREE_TASK_FIRST + i), tasks[i], true, false, {}});
            owner_.outputTasks_.push_back(tasks[i]);
        }
    }
    return {output,
            {ID_TREE_CANCEL_OUTPUT,
             owner_.services_.translate(singleOutput ? "CancelSingleScreen" : "CancelMatrixOutput"),
             enabled,
             false,
             {}}};
}

IOrganizationView::Node CDevicTreeMenus::SelectedOrganizationNode()
{
    return owner_.NodeOf(owner_.organizationTree_, owner_.organizationTree_.GetSelectedItem());
}

bool CDevicTreeMenus::DecoderTarget(Node node, std::string* id, int32_t* mask) const
{
    if (node == nullptr)
        return false;
    const int type = owner_.view_->Type(node);
    Node decoder = type == IOrganizationView::kChannel ? owner_.view_->DeviceOf(node) : nullptr;
    if (type == IOrganizationView::kDecoder) {
        *id = owner_.view_->Id(node);
        const std::string kind = owner_.view_->TypeText(node);
        const int count = owner_.view_->DecoderChannelCount(node);
        if (kind == "NVD" || kind == "SNVD")
            *mask = count >= 32 ? -1 : static_cast<int32_t>((1u << std::max(count, 0)) - 1u);
        else
            *mask = -1;
    } else if (decoder != nullptr && owner_.view_->Type(decoder) == IOrganizationView::kDecoder) {
        *id = owner_.view_->Id(decoder);
        *mask = static_cast<int32_t>(1u << (static_cast<uint32_t>(owner_.view_->ChannelNumber(node)) & 31u));
    } else {
        *id = owner_.view_->Id(node);
        *mask = 0;
    }
    return true;
}

void CDevicTreeMenus::OpenTvWall(int tvWallId)
{
    if (owner_.services_.openTvWallTask)
        owner_.services_.openTvWallTask(tvWallId);
}

void CDevicTreeMenus::CleanTvWall(int tvWallId)
{
    if (!owner_.services_.tvWallScreens || !owner_.services_.sendMatrixControl)
        return;
    for (const auto& [decoder, channel] : owner_.services_.tvWallScreens(tvWallId)) {
        if (decoder.empty())
            continue;
        owner_.services_.sendMatrixControl(decoder, 2, channel - 1, -1);
        owner_.services_.sendMatrixControl(decoder, 3, channel - 1, 1);
    }
}

int CDevicTreeMenus::SelectedTvWall()
{
    if (owner_.resultShown_ && owner_.resultTree_.GetSafeHwnd() != 0 && owner_.resultTree_.GetSelectedItem() != nullptr)
        return owner_.TvWallOfItem(owner_.resultTree_.GetSelectedItem());
    return owner_.TvWallOfItem(owner_.organizationTree_.GetSafeHwnd() != 0 ? owner_.organizationTree_.GetSelectedItem()
                                                                           : nullptr);
}

std::vector<std::string> CDevicTreeMenus::TvWallNames()
{
    owner_.tvWallIds_.clear();
    std::vector<std::string> names;
    if (!owner_.services_.tvWalls)
        return names;
    for (const auto& [id, name] : owner_.services_.tvWalls()) {
        owner_.tvWallIds_.push_back(std::to_string(id));
        names.push_back(name);
    }
    return names;
}

void CDevicTreeMenus::OnRightClick(CMyTreeCtrl& tree)
{
    HTREEITEM item = tree.GetSelectedItem();
    const std::vector<TreeMenuItem> items = ContextMenuFor(item, &tree);
    if (items.empty())
        return;
    CMenu menu;
    std::vector<std::unique_ptr<CMenu>> popups;
    if (!menu.CreatePopupMenu())
        return;
    for (const TreeMenuItem& entry : items) {
        const UINT grey = entry.enabled ? 0 : MF_GRAYED;
        if (entry.popup) {
            auto popup = std::make_unique<CMenu>();
            if (!popup->CreatePopupMenu())
                return;
            for (const TreeMenuItem& child : entry.children)
                popup->AppendMenu(MF_STRING, child.command, child.text.c_str());
            menu.AppendMenu(MF_POPUP | grey, static_cast<UINT_PTR>(popup->GetSafeHmenu()), entry.text.c_str());
            popups.push_back(std::move(popup));
        } else {
            menu.AppendMenu(MF_STRING | grey, entry.command, entry.text.c_str());
        }
    }
    POINT at{};
    RECT r{};
    if (tree.GetItemRect(item, &r, TRUE)) {
        at = POINT{r.left, r.bottom};
        tree.ClientToScreen(&at);
    }
    const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, &owner_));
    if (chosen == 0)
        return;
    Node node = owner_.NodeOf(tree, item);
    if (node != nullptr && owner_.view_->Type(node) == IOrganizationView::kAlarmOut && chosen <= 2) {
        if (owner_.services_.alarmOutControl && owner_.view_->DeviceOf(node) != nullptr)
            owner_.services_.alarmOutControl(static_cast<int>(chosen), owner_.view_->Id(owner_.view_->DeviceOf(node)),
                                             owner_.view_->ChannelNumber(node));
        return;
    }
    OnCommand(chosen);
}

void CDevicTreeMenus::OnCommand(UINT command)
{
    switch (command) {
        case ID_TREE_MAJOR:
            owner_.OpenWithStream(1);
            return;
        case ID_TREE_ACCESSORY:
            owner_.OpenWithStream(2);
            return;
        case ID_TREE_SEARCH_BY_DEVICE:
            owner_.SetSearchMode(1);
            return;
        case ID_TREE_SEARCH_BY_CHANNEL:
            owner_.SetSearchMode(0);
            return;
        case ID_TREE_START_TALK:
            OnTalkCommand();
            return;
        case ID_TREE_OPEN_TVWALL:
            if (const int wall = SelectedTvWall(); wall >= 0) {
                OpenTvWall(wall);
                owner_.ShowWindow(SW_HIDE);
            }
            return;
        case ID_TREE_CLEAN_TVWALL:
            if (const int wall = SelectedTvWall(); wall >= 0)
                CleanTvWall(wall);
            return;
        default:
            break;
    }
    if (command == ID_TREE_CANCEL_OUTPUT ||
        (command >= ID_TREE_PROJECT_FIRST && command <= ID_TREE_PROJECT_FIRST + 100) ||
        (command >= ID_TREE_TASK_FIRST && command <= ID_TREE_TASK_FIRST + 100)) {
        std::string id;
        int32_t mask = 0;
        if (!DecoderTarget(SelectedOrganizationNode(), &id, &mask))
            return;
        if (command == ID_TREE_CANCEL_OUTPUT) {
            if (owner_.services_.cancelMatrixOutput)
                owner_.services_.cancelMatrixOutput(id, mask);
        } else if (command <= ID_TREE_PROJECT_FIRST + 100) {
            const size_t index = command - ID_TREE_PROJECT_FIRST;
            if (index < owner_.outputProjects_.size() && owner_.services_.outputMonitorProject)
                owner_.services_.outputMonitorProject(owner_.outputProjects_[index], id, mask);
        } else {
            const size_t index = command - ID_TREE_TASK_FIRST;
            if (index < owner_.outputTasks_.size() && owner_.services_.outputMonitorTask)
                owner_.services_.outputMonitorTask(owner_.outputTasks_[index], id, mask);
        }
        return;
    }
    if (command == ID_TREE_MATRIX_STATUS) {
        Node node = SelectedOrganizationNode();
        if (node != nullptr && owner_.view_->Type(node) == IOrganizationView::kMatrix &&
            owner_.services_.openMatrixStatus)
            owner_.services_.openMatrixStatus(owner_.view_->Id(node));
        return;
    }
    if (command >= ID_TREE_TVWALL_FIRST && command < ID_TREE_TVWALL_FIRST + 100) {
        const size_t index = command - ID_TREE_TVWALL_FIRST;
        const int id = index < owner_.tvWallIds_.size() ? std::atoi(owner_.tvWallIds_[index].c_str()) : 0;
        if (owner_.services_.openTvWallTask)
            owner_.services_.openTvWallTask(id);
    }
}

void CDevicTreeMenus::OnTalkCommand()
{
    CMyTreeCtrl* tree = &owner_.organizationTree_;
    if (owner_.resultShown_ && owner_.resultTree_.GetSelectedItem() != nullptr)
        tree = &owner_.resultTree_;
    Node node = owner_.NodeOf(*tree, tree->GetSelectedItem());
    if (node == nullptr)
        return;
    std::string deviceId, channelId;
    int channel = -1;
    bool byChannel = false;
    const int type = owner_.view_->Type(node);
    if (type == IOrganizationView::kDevice) {
        deviceId = owner_.view_->Id(node);
    } else if (type == IOrganizationView::kChannel && owner_.view_->DeviceOf(node) != nullptr &&
               owner_.view_->TypeText(owner_.view_->DeviceOf(node)) == "SVR") {
        deviceId = owner_.view_->Id(owner_.view_->DeviceOf(node));
        channel = owner_.view_->ChannelNumber(node);
        channelId = owner_.view_->Id(node);
        byChannel = true;
    } else {
        return;
    }
    if (owner_.services_.isTalkingWith && owner_.services_.isTalkingWith(deviceId, byChannel, channel)) {
        if (owner_.services_.stopTalk)
            owner_.services_.stopTalk();
        return;
    }
    if (owner_.services_.startTalk)
        owner_.services_.startTalk(deviceId, channel, byChannel, channelId);
}
