// The device tree panel's context menus and their commands.
#include <algorithm>
#include <cstdlib>

#include "client/devtree/devictreedlg.h"
#include "client/shell/clientconfig.h"
#include "platform/ui/cmenu.h"

namespace {

using Node = IOrganizationView::Node;

}  // namespace

std::vector<TreeMenuItem> CDevicTreeDlg::ContextMenuFor(HTREEITEM item, CMyTreeCtrl* tree)
{
    std::vector<TreeMenuItem> menu;
    if (tree == nullptr)
        return menu;
    if (tree == &organizationTree_ && TvWallOfItem(item) >= 0) {
        menu.push_back({ID_TREE_OPEN_TVWALL, Tr("OpenTvWall"), true, false, {}});
        menu.push_back({ID_TREE_CLEAN_TVWALL, Tr("CleanTvWall"), true, false, {}});
        return menu;
    }
    Node node = NodeOf(*tree, item);
    if (node == nullptr)
        return menu;
    const bool visitor = services_.visitorMode && services_.visitorMode();
    const auto target = services_.talkTarget ? services_.talkTarget() : std::pair<std::string, int>{};
    const bool talkRuns = !target.first.empty();
    const std::vector<std::string> tvWalls = TvWallNames();
    auto tvWallMenu = [&](bool build) {
        TreeMenuItem output{ID_TREE_MATRIX_OUTPUT, Tr("MatrixOutput"), true, true, {}};
        if (build)
            for (size_t i = 0; i < tvWalls.size(); ++i)
                output.children.push_back({static_cast<UINT>(ID_TREE_TVWALL_FIRST + i), tvWalls[i], true, false, {}});
        return output;
    };
    auto hasSubStream = [&](Node device) {
        if (services_.hasSubStream)
            return services_.hasSubStream(view_->Id(device));
        return view_ == &snapshot_ && COrganizationSnapshot::N(device)->subStream == 1;
    };
    const int type = view_->Type(node);
    if (type == IOrganizationView::kDecoder)
        return MatrixOutputMenu(view_->IsOnline(node), false, view_->IsOnline(node));
    if (type == IOrganizationView::kChannel) {
        Node device = view_->DeviceOf(node);
        if (device != nullptr && view_->Type(device) == IOrganizationView::kDecoder)
            return MatrixOutputMenu(true, true, true);
        if (!IsDeviceOrMatrix(device))
            return menu;
        const bool right = view_->Grants(device, RIGHT_LIVE_VIEW, view_->ChannelNumber(node));
        if (view_->TypeText(device) == "SVR") {
            const bool mine = target.first == view_->Id(device) && target.second == view_->ChannelNumber(node);
            menu.push_back({ID_TREE_START_TALK, Tr(mine ? "StopTalk" : "StartTalk"), mine || !talkRuns, false, {}});
        }
        if (hasSubStream(device) && !visitor) {
            menu.push_back({ID_TREE_MAJOR, Tr("Major"), right, false, {}});
            menu.push_back({ID_TREE_ACCESSORY, Tr("Accessory"), right, false, {}});
        }
        if (!tvWalls.empty()) {
            TreeMenuItem output = tvWallMenu(true);
            output.enabled = right;
            menu.push_back(output);
        }
        return menu;
    }
    if (type == IOrganizationView::kDevice) {
        if (view_->TypeText(node) == "SVR")
            return menu;
        if (tree == &resultTree_ && currentTab_ == kTabAlarmOut)
            return menu;
        const bool online = view_->IsOnline(node);
        const bool mine = target.first == view_->Id(node) && target.second == -1;
        menu.push_back(
            {ID_TREE_START_TALK, Tr(mine ? "StopTalk" : "StartTalk"), mine || (!talkRuns && online), false, {}});
        if (services_.deviceKnown && !services_.deviceKnown(view_->Id(node)))
            menu.push_back({ID_TREE_MATRIX_OUTPUT, Tr("MatrixOutput"), false, false, {}});
        else
            menu.push_back(tvWallMenu(online));
        if (IsIpc(node) && hasSubStream(node) && online && !visitor) {
            const bool right = view_->CarriesRight(node, RIGHT_LIVE_VIEW);
            menu.push_back({ID_TREE_MAJOR, Tr("Major"), right, false, {}});
            menu.push_back({ID_TREE_ACCESSORY, Tr("Accessory"), right, false, {}});
        }
        return menu;
    }
    if (type == IOrganizationView::kMatrix) {
        if (!tvWalls.empty())
            menu.push_back(tvWallMenu(view_->IsOnline(node)));
        if (services_.openMatrixStatus)
            menu.push_back({ID_TREE_MATRIX_STATUS, Tr("MatrixDevStatus"), true, false, {}});
        return menu;
    }
    if (type == IOrganizationView::kAlarmOut && tree == &resultTree_ && currentTab_ == kTabAlarmOut) {
        menu.push_back({1, Tr("Open"), true, false, {}});
        menu.push_back({2, Tr("Close"), true, false, {}});
    }
    return menu;
}

// The "VMS" menu of a decoder or one of its outputs: "MatrixOutput" with the monitor scheme's
// projects (from 34000) and tasks (from 34200), built or left empty, and the cancel of the output.
std::vector<TreeMenuItem> CDevicTreeDlg::MatrixOutputMenu(bool build, bool singleOutput, bool enabled)
{
    outputProjects_.clear();
    outputTasks_.clear();
    TreeMenuItem output{ID_TREE_MATRIX_OUTPUT, Tr("MatrixOutput"), true, true, {}};
    if (build && services_.monitorSchemeNames) {
        auto [projects, tasks] = services_.monitorSchemeNames();
        for (size_t i = 0; i < projects.size() && i <= 100; ++i) {
            output.children.push_back({static_cast<UINT>(ID_TREE_PROJECT_FIRST + i), projects[i], true, false, {}});
            outputProjects_.push_back(projects[i]);
        }
        for (size_t i = 0; i < tasks.size() && i <= 100; ++i) {
            output.children.push_back({static_cast<UINT>(ID_TREE_TASK_FIRST + i), tasks[i], true, false, {}});
            outputTasks_.push_back(tasks[i]);
        }
    }
    return {
        output,
        {ID_TREE_CANCEL_OUTPUT, Tr(singleOutput ? "CancelSingleScreen" : "CancelMatrixOutput"), enabled, false, {}}};
}

IOrganizationView::Node CDevicTreeDlg::SelectedOrganizationNode()
{
    return NodeOf(organizationTree_, organizationTree_.GetSelectedItem());
}

bool CDevicTreeDlg::DecoderTarget(Node node, std::string* id, int32_t* mask) const
{
    if (node == nullptr)
        return false;
    const int type = view_->Type(node);
    Node decoder = type == IOrganizationView::kChannel ? view_->DeviceOf(node) : nullptr;
    if (type == IOrganizationView::kDecoder) {
        *id = view_->Id(node);
        const std::string kind = view_->TypeText(node);
        const int count = view_->DecoderChannelCount(node);
        if (kind == "NVD" || kind == "SNVD")
            *mask = count >= 32 ? -1 : static_cast<int32_t>((1u << std::max(count, 0)) - 1u);
        else
            *mask = -1;
    } else if (decoder != nullptr && view_->Type(decoder) == IOrganizationView::kDecoder) {
        *id = view_->Id(decoder);
        *mask = static_cast<int32_t>(1u << (static_cast<uint32_t>(view_->ChannelNumber(node)) & 31u));
    } else {
        *id = view_->Id(node);
        *mask = 0;
    }
    return true;
}

void CDevicTreeDlg::OpenTvWall(int tvWallId)
{
    if (services_.openTvWallTask)
        services_.openTvWallTask(tvWallId);
}

void CDevicTreeDlg::CleanTvWall(int tvWallId)
{
    if (!services_.tvWallScreens || !services_.sendMatrixControl)
        return;
    for (const auto& [decoder, channel] : services_.tvWallScreens(tvWallId)) {
        if (decoder.empty())
            continue;
        services_.sendMatrixControl(decoder, 2, channel - 1, -1);
        services_.sendMatrixControl(decoder, 3, channel - 1, 1);
    }
}

int CDevicTreeDlg::SelectedTvWall()
{
    if (resultShown_ && resultTree_.GetSafeHwnd() != 0 && resultTree_.GetSelectedItem() != nullptr)
        return TvWallOfItem(resultTree_.GetSelectedItem());
    return TvWallOfItem(organizationTree_.GetSafeHwnd() != 0 ? organizationTree_.GetSelectedItem() : nullptr);
}

std::vector<std::string> CDevicTreeDlg::TvWallNames()
{
    tvWallIds_.clear();
    std::vector<std::string> names;
    if (!services_.tvWalls)
        return names;
    for (const auto& [id, name] : services_.tvWalls()) {
        tvWallIds_.push_back(std::to_string(id));
        names.push_back(name);
    }
    return names;
}

void CDevicTreeDlg::OnRightClick(CMyTreeCtrl& tree)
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
    const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, this));
    if (chosen == 0)
        return;
    Node node = NodeOf(tree, item);
    if (node != nullptr && view_->Type(node) == IOrganizationView::kAlarmOut && chosen <= 2) {
        if (services_.alarmOutControl && view_->DeviceOf(node) != nullptr)
            services_.alarmOutControl(static_cast<int>(chosen), view_->Id(view_->DeviceOf(node)),
                                      view_->ChannelNumber(node));
        return;
    }
    OnCommand(chosen);
}

void CDevicTreeDlg::OnCommand(UINT command)
{
    switch (command) {
        case ID_TREE_MAJOR:
            OpenWithStream(1);
            return;
        case ID_TREE_ACCESSORY:
            OpenWithStream(2);
            return;
        case ID_TREE_SEARCH_BY_DEVICE:
            SetSearchMode(1);
            return;
        case ID_TREE_SEARCH_BY_CHANNEL:
            SetSearchMode(0);
            return;
        case ID_TREE_START_TALK:
            OnTalkCommand();
            return;
        case ID_TREE_OPEN_TVWALL:
            if (const int wall = SelectedTvWall(); wall >= 0) {
                OpenTvWall(wall);
                ShowWindow(SW_HIDE);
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
            if (services_.cancelMatrixOutput)
                services_.cancelMatrixOutput(id, mask);
        } else if (command <= ID_TREE_PROJECT_FIRST + 100) {
            const size_t index = command - ID_TREE_PROJECT_FIRST;
            if (index < outputProjects_.size() && services_.outputMonitorProject)
                services_.outputMonitorProject(outputProjects_[index], id, mask);
        } else {
            const size_t index = command - ID_TREE_TASK_FIRST;
            if (index < outputTasks_.size() && services_.outputMonitorTask)
                services_.outputMonitorTask(outputTasks_[index], id, mask);
        }
        return;
    }
    if (command == ID_TREE_MATRIX_STATUS) {
        Node node = SelectedOrganizationNode();
        if (node != nullptr && view_->Type(node) == IOrganizationView::kMatrix && services_.openMatrixStatus)
            services_.openMatrixStatus(view_->Id(node));
        return;
    }
    if (command >= ID_TREE_TVWALL_FIRST && command < ID_TREE_TVWALL_FIRST + 100) {
        const size_t index = command - ID_TREE_TVWALL_FIRST;
        const int id = index < tvWallIds_.size() ? std::atoi(tvWallIds_[index].c_str()) : 0;
        if (services_.openTvWallTask)
            services_.openTvWallTask(id);
    }
}

void CDevicTreeDlg::OnTalkCommand()
{
    CMyTreeCtrl* tree = &organizationTree_;
    if (resultShown_ && resultTree_.GetSelectedItem() != nullptr)
        tree = &resultTree_;
    Node node = NodeOf(*tree, tree->GetSelectedItem());
    if (node == nullptr)
        return;
    std::string deviceId, channelId;
    int channel = -1;
    bool byChannel = false;
    const int type = view_->Type(node);
    if (type == IOrganizationView::kDevice) {
        deviceId = view_->Id(node);
    } else if (type == IOrganizationView::kChannel && view_->DeviceOf(node) != nullptr &&
               view_->TypeText(view_->DeviceOf(node)) == "SVR") {
        deviceId = view_->Id(view_->DeviceOf(node));
        channel = view_->ChannelNumber(node);
        channelId = view_->Id(node);
        byChannel = true;
    } else {
        return;
    }
    if (services_.isTalkingWith && services_.isTalkingWith(deviceId, byChannel, channel)) {
        if (services_.stopTalk)
            services_.stopTalk();
        return;
    }
    if (services_.startTalk)
        services_.startTalk(deviceId, channel, byChannel, channelId);
}
