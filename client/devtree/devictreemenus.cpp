// The device tree panel's context menus and their commands.
#include "client/devtree/devictreemenus.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/cmenu.h"

using devictree::IsDeviceOrMatrix;
using devictree::IsIpc;
using devictree::Node;
using devictree::NodeOf;

// The kind of item picks the builder. An item that matches no branch yields an empty menu, and
// OnRightClick then shows nothing.
std::vector<TreeMenuItem> CDevicTreeMenus::ContextMenuFor(HTREEITEM item, CMyTreeCtrl* tree)
{
    std::vector<TreeMenuItem> menu;
    if (tree == nullptr)
        return menu;
    // TV wall items are recognised by the host before the item is resolved to a node, and only in
    // the organisation tree.
    if (tree == &host_.OrganizationTree() && host_.TvWallOfItem(item) >= 0) {
        menu.push_back({ID_TREE_OPEN_TVWALL, Services().translate("OpenTvWall"), true, false, {}});
        menu.push_back({ID_TREE_CLEAN_TVWALL, Services().translate("CleanTvWall"), true, false, {}});
        return menu;
    }
    Node node = NodeOf(*tree, item);
    if (node == nullptr)
        return menu;
    // The state is read once here, so that all entries of one menu agree on the running talk and
    // on the TV walls.
    MenuContext c;
    c.visitor = Services().visitorMode && Services().visitorMode();
    c.target = Services().talkTarget ? Services().talkTarget() : std::pair<std::string, int>{};
    c.talkRuns = !c.target.first.empty();
    // This also refills tvWallIds_, which OnCommand later uses to turn a TV wall command back into
    // an id. It has to run for the same menu whose entries are numbered from c.tvWalls.
    c.tvWalls = TvWallNames();
    const int type = View().Type(node);
    // An offline decoder still gets its menu, but with nothing below "MatrixOutput" and with the
    // cancel entry greyed.
    if (type == IOrganizationView::kDecoder)
        return MatrixOutputMenu(View().IsOnline(node), false, View().IsOnline(node));
    if (type == IOrganizationView::kChannel)
        return ChannelMenu(node, c);
    if (type == IOrganizationView::kDevice)
        return DeviceMenu(node, tree, c);
    if (type == IOrganizationView::kMatrix) {
        if (!c.tvWalls.empty())
            menu.push_back(TvWallMenu(c, View().IsOnline(node)));
        if (Services().openMatrixStatus)
            menu.push_back({ID_TREE_MATRIX_STATUS, Services().translate("MatrixDevStatus"), true, false, {}});
        return menu;
    }
    // The commands 1 and 2 are not panel commands: OnRightClick passes them on directly as the
    // alarm-output control value.
    if (type == IOrganizationView::kAlarmOut && tree == &host_.ResultTree() && host_.CurrentTab() == kTabAlarmOut) {
        menu.push_back({1, Services().translate("Open"), true, false, {}});
        menu.push_back({2, Services().translate("Close"), true, false, {}});
    }
    return menu;
}

// Wall i gets the command ID_TREE_TVWALL_FIRST + i, the same position its id has in tvWallIds_.
// The third wall is thus offset 2 here and tvWallIds_[2] in OnCommand. Without build the popup is
// there but empty.
TreeMenuItem CDevicTreeMenus::TvWallMenu(const MenuContext& c, bool build)
{
    TreeMenuItem output{ID_TREE_MATRIX_OUTPUT, Services().translate("MatrixOutput"), true, true, {}};
    if (build)
        for (size_t i = 0; i < c.tvWalls.size(); ++i)
            output.children.push_back({static_cast<UINT>(ID_TREE_TVWALL_FIRST + i), c.tvWalls[i], true, false, {}});
    return output;
}

bool CDevicTreeMenus::HasSubStream(Node device) const
{
    // The service, when set, decides alone; the host is asked only in its absence.
    if (Services().hasSubStream)
        return Services().hasSubStream(View().Id(device));
    return host_.HasSubStream(device);
}

std::vector<TreeMenuItem> CDevicTreeMenus::ChannelMenu(Node node, const MenuContext& c)
{
    std::vector<TreeMenuItem> menu;
    Node device = View().DeviceOf(node);
    // A decoder's channel is one of its outputs, so it gets the output menu, with the wording for
    // a single screen and without an online check.
    if (device != nullptr && View().Type(device) == IOrganizationView::kDecoder)
        return MatrixOutputMenu(true, true, true);
    if (!IsDeviceOrMatrix(View(), device))
        return menu;
    // The right is asked of the device for this channel number. It greys the stream and TV wall
    // entries but not the talk entry.
    const bool right = View().Grants(device, RIGHT_LIVE_VIEW, View().ChannelNumber(node));
    if (View().TypeText(device) == "SVR") {
        const bool mine = c.target.first == View().Id(device) && c.target.second == View().ChannelNumber(node);
        // Only one talk is offered at a time. While channel 3 of a device is talking, its entry
        // reads "StopTalk" and can be chosen, and channel 4 shows a greyed "StartTalk".
        menu.push_back({ID_TREE_START_TALK,
                        Services().translate(mine ? "StopTalk" : "StartTalk"),
                        mine || !c.talkRuns,
                        false,
                        {}});
    }
    if (HasSubStream(device) && !c.visitor) {
        menu.push_back({ID_TREE_MAJOR, Services().translate("Major"), right, false, {}});
        menu.push_back({ID_TREE_ACCESSORY, Services().translate("Accessory"), right, false, {}});
    }
    if (!c.tvWalls.empty()) {
        TreeMenuItem output = TvWallMenu(c, true);
        // TvWallMenu returns the popup enabled, so the live view right has to be applied
        // afterwards.
        output.enabled = right;
        menu.push_back(output);
    }
    return menu;
}

std::vector<TreeMenuItem> CDevicTreeMenus::DeviceMenu(Node node, CMyTreeCtrl* tree, const MenuContext& c)
{
    std::vector<TreeMenuItem> menu;
    // An "SVR" device gets no menu of its own; talk is offered on its channels instead, in
    // ChannelMenu.
    if (View().TypeText(node) == "SVR")
        return menu;
    if (tree == &host_.ResultTree() && host_.CurrentTab() == kTabAlarmOut)
        return menu;
    const bool online = View().IsOnline(node);
    // Channel -1 marks a talk with the device itself, so a talk with one of its channels does not
    // count as this device's.
    const bool mine = c.target.first == View().Id(node) && c.target.second == -1;
    // Stopping stays possible when the device has gone offline; starting needs it online and no
    // other talk running.
    menu.push_back({ID_TREE_START_TALK,
                    Services().translate(mine ? "StopTalk" : "StartTalk"),
                    mine || (!c.talkRuns && online),
                    false,
                    {}});
    // A device the service does not know gets a plain greyed entry in place of the popup.
    if (Services().deviceKnown && !Services().deviceKnown(View().Id(node)))
        menu.push_back({ID_TREE_MATRIX_OUTPUT, Services().translate("MatrixOutput"), false, false, {}});
    else
        menu.push_back(TvWallMenu(c, online));
    // The stream entries are offered here only for an IPC, which is opened as a camera itself. For
    // other devices they are on the channels.
    if (IsIpc(View(), node) && HasSubStream(node) && online && !c.visitor) {
        const bool right = View().CarriesRight(node, RIGHT_LIVE_VIEW);
        menu.push_back({ID_TREE_MAJOR, Services().translate("Major"), right, false, {}});
        menu.push_back({ID_TREE_ACCESSORY, Services().translate("Accessory"), right, false, {}});
    }
    return menu;
}

// The "VMS" menu of a decoder or one of its outputs: "MatrixOutput" with the monitor scheme's
// projects (from 34000) and tasks (from 34200), built or left empty, and the cancel of the output.
std::vector<TreeMenuItem> CDevicTreeMenus::MatrixOutputMenu(bool build, bool singleOutput, bool enabled)
{
    // Both lists are emptied even when nothing is built, so a command number left from an earlier
    // menu finds no entry and does nothing.
    outputProjects_.clear();
    outputTasks_.clear();
    TreeMenuItem output{ID_TREE_MATRIX_OUTPUT, Services().translate("MatrixOutput"), true, true, {}};
    if (build && Services().monitorSchemeNames) {
        auto [projects, tasks] = Services().monitorSchemeNames();
        // The bound is inclusive: offsets 0 to 100 make up to 101 entries, just the range
        // OnCommand accepts. Projects therefore end at 34100, below the first task at 34200. The
        // command and the name are added in the same pass, which keeps offset and list index
        // equal.
        for (size_t i = 0; i < projects.size() && i <= 100; ++i) {
            output.children.push_back({static_cast<UINT>(ID_TREE_PROJECT_FIRST + i), projects[i], true, false, {}});
            outputProjects_.push_back(projects[i]);
        }
        // Tasks follow the same rule in their own list, so task offset 5 is read back from
        // outputTasks_[5].
        for (size_t i = 0; i < tasks.size() && i <= 100; ++i) {
            output.children.push_back({static_cast<UINT>(ID_TREE_TASK_FIRST + i), tasks[i], true, false, {}});
            outputTasks_.push_back(tasks[i]);
        }
    }
    return {output,
            {ID_TREE_CANCEL_OUTPUT,
             Services().translate(singleOutput ? "CancelSingleScreen" : "CancelMatrixOutput"),
             enabled,
             false,
             {}}};
}

IOrganizationView::Node CDevicTreeMenus::SelectedOrganizationNode()
{
    return NodeOf(host_.OrganizationTree(), host_.OrganizationTree().GetSelectedItem());
}

// Fills in the id and a bit mask of outputs, and fails only without a node. A node that is neither
// a decoder nor one of its outputs gives its own id with mask 0.
bool CDevicTreeMenus::DecoderTarget(Node node, std::string* id, int32_t* mask) const
{
    if (node == nullptr)
        return false;
    const int type = View().Type(node);
    // An output of a decoder sets one bit: channel number 3 gives 1 << 3 = 8. Masking the number
    // with 31 keeps the shift within the 32 bits, where a longer shift would be undefined.
    Node decoder = type == IOrganizationView::kChannel ? View().DeviceOf(node) : nullptr;
    if (type == IOrganizationView::kDecoder) {
        *id = View().Id(node);
        const std::string kind = View().TypeText(node);
        const int count = View().DecoderChannelCount(node);
        // These kinds get one bit for each output: 4 channels give (1 << 4) - 1 = 15, and a count
        // of 0 or less gives 0. From 32 channels on the shift would be undefined, so -1, which has
        // all 32 bits set, is used directly. Other kinds get -1 whatever their count.
        if (kind == "NVD" || kind == "SNVD")
            *mask = count >= 32 ? -1 : static_cast<int32_t>((1u << std::max(count, 0)) - 1u);
        else
            *mask = -1;
    } else if (decoder != nullptr && View().Type(decoder) == IOrganizationView::kDecoder) {
        *id = View().Id(decoder);
        *mask = static_cast<int32_t>(1u << (static_cast<uint32_t>(View().ChannelNumber(node)) & 31u));
    } else {
        *id = View().Id(node);
        *mask = 0;
    }
    return true;
}

void CDevicTreeMenus::OpenTvWall(int tvWallId)
{
    if (Services().openTvWallTask)
        Services().openTvWallTask(tvWallId);
}

void CDevicTreeMenus::CleanTvWall(int tvWallId)
{
    // Both services are needed, one to list the screens and one to send the commands; without
    // either nothing is sent.
    if (!Services().tvWallScreens || !Services().sendMatrixControl)
        return;
    for (const auto& [decoder, channel] : Services().tvWallScreens(tvWallId)) {
        if (decoder.empty())
            continue;
        // The screen's channel is sent one lower, so channel 1 goes out as 0. Each screen gets
        // control 2 first and then control 3; screens without a decoder id were skipped above.
        Services().sendMatrixControl(decoder, 2, channel - 1, -1);
        Services().sendMatrixControl(decoder, 3, channel - 1, 1);
    }
}

int CDevicTreeMenus::SelectedTvWall()
{
    // A selection in the shown result tree is decisive: if it is no TV wall, the organisation tree
    // is not tried. The window handle is tested first so that a tree without a window is not asked
    // for its selection.
    if (host_.ResultShown() && host_.ResultTree().GetSafeHwnd() != 0 && host_.ResultTree().GetSelectedItem() != nullptr)
        return host_.TvWallOfItem(host_.ResultTree().GetSelectedItem());
    return host_.TvWallOfItem(host_.OrganizationTree().GetSafeHwnd() != 0 ? host_.OrganizationTree().GetSelectedItem()
                                                                          : nullptr);
}

std::vector<std::string> CDevicTreeMenus::TvWallNames()
{
    // The ids are cleared before the service is tested, so without it no ids of an earlier menu
    // remain. Id and name are then added together, which keeps both lists in the same order.
    tvWallIds_.clear();
    std::vector<std::string> names;
    if (!Services().tvWalls)
        return names;
    for (const auto& [id, name] : Services().tvWalls()) {
        tvWallIds_.push_back(std::to_string(id));
        names.push_back(name);
    }
    return names;
}

// Works on the selected item and not on the mouse position, so the caller must have the clicked
// item selected first.
void CDevicTreeMenus::OnRightClick(CMyTreeCtrl& tree)
{
    HTREEITEM item = tree.GetSelectedItem();
    const std::vector<TreeMenuItem> items = ContextMenuFor(item, &tree);
    if (items.empty())
        return;
    CMenu menu;
    // Holds the submenu objects until the menu has been tracked. As locals of the loop they would
    // be destroyed while the menu still refers to their handles.
    std::vector<std::unique_ptr<CMenu>> popups;
    if (!menu.CreatePopupMenu())
        return;
    for (const TreeMenuItem& entry : items) {
        const UINT grey = entry.enabled ? 0 : MF_GRAYED;
        if (entry.popup) {
            auto popup = std::make_unique<CMenu>();
            if (!popup->CreatePopupMenu())
                return;
            // Only the popup itself can be greyed; the enabled flag of a child is not read.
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
    // The menu opens at the lower left corner of the item's text. If the rectangle cannot be had,
    // the point stays at 0, 0 of the screen.
    if (tree.GetItemRect(item, &r, TRUE)) {
        at = POINT{r.left, r.bottom};
        tree.ClientToScreen(&at);
    }
    // TPM_RETURNCMD makes the call return the chosen command, with 0 when the menu was closed
    // without a choice.
    const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, &host_.PanelWindow()));
    if (chosen == 0)
        return;
    Node node = NodeOf(tree, item);
    // On an alarm output the commands 1 and 2 are the control values for open and close. They end
    // here, even when the service is not set, and do not reach RunCommand.
    if (node != nullptr && View().Type(node) == IOrganizationView::kAlarmOut && chosen <= 2) {
        if (Services().alarmOutControl && View().DeviceOf(node) != nullptr)
            Services().alarmOutControl(static_cast<int>(chosen), View().Id(View().DeviceOf(node)),
                                       View().ChannelNumber(node));
        return;
    }
    host_.RunCommand(chosen);
}

void CDevicTreeMenus::OnCommand(UINT command)
{
    switch (command) {
        case ID_TREE_START_TALK:
            OnTalkCommand();
            return;
        case ID_TREE_OPEN_TVWALL:
            // The panel is hidden only when a wall is selected; with -1 the command has no effect.
            if (const int wall = SelectedTvWall(); wall >= 0) {
                OpenTvWall(wall);
                host_.PanelWindow().ShowWindow(SW_HIDE);
            }
            return;
        case ID_TREE_CLEAN_TVWALL:
            if (const int wall = SelectedTvWall(); wall >= 0)
                CleanTvWall(wall);
            return;
        default:
            break;
    }
    // Both ranges include offset 100, matching the number of entries MatrixOutputMenu can create.
    if (command == ID_TREE_CANCEL_OUTPUT ||
        (command >= ID_TREE_PROJECT_FIRST && command <= ID_TREE_PROJECT_FIRST + 100) ||
        (command >= ID_TREE_TASK_FIRST && command <= ID_TREE_TASK_FIRST + 100)) {
        std::string id;
        int32_t mask = 0;
        // The target comes from the organisation tree's selection at this moment, whichever tree
        // the menu was opened on.
        if (!DecoderTarget(SelectedOrganizationNode(), &id, &mask))
            return;
        if (command == ID_TREE_CANCEL_OUTPUT) {
            if (Services().cancelMatrixOutput)
                Services().cancelMatrixOutput(id, mask);
        } else if (command <= ID_TREE_PROJECT_FIRST + 100) {
            // The offset is the index into the list of the last output menu. The size test covers
            // a command beyond what that menu offered.
            const size_t index = command - ID_TREE_PROJECT_FIRST;
            if (index < outputProjects_.size() && Services().outputMonitorProject)
                Services().outputMonitorProject(outputProjects_[index], id, mask);
        } else {
            const size_t index = command - ID_TREE_TASK_FIRST;
            if (index < outputTasks_.size() && Services().outputMonitorTask)
                Services().outputMonitorTask(outputTasks_[index], id, mask);
        }
        return;
    }
    if (command == ID_TREE_MATRIX_STATUS) {
        Node node = SelectedOrganizationNode();
        // The type is tested again because the command works on the organisation tree's selection,
        // which need not be the item the menu was built for.
        if (node != nullptr && View().Type(node) == IOrganizationView::kMatrix && Services().openMatrixStatus)
            Services().openMatrixStatus(View().Id(node));
        return;
    }
    if (command >= ID_TREE_TVWALL_FIRST && command < ID_TREE_TVWALL_FIRST + 100) {
        // The offset finds the wall's id as TvWallNames stored it, as text, hence the conversion
        // back to a number.
        const size_t index = command - ID_TREE_TVWALL_FIRST;
        const int id = index < tvWallIds_.size() ? std::atoi(tvWallIds_[index].c_str()) : 0;
        if (Services().openTvWallTask)
            Services().openTvWallTask(id);
    }
}

// Works as a switch: if the selected device or channel is the one being talked with, the talk
// stops, otherwise one is started.
void CDevicTreeMenus::OnTalkCommand()
{
    CMyTreeCtrl* tree = &host_.OrganizationTree();
    // A selection in the shown result tree goes before that of the organisation tree.
    if (host_.ResultShown() && host_.ResultTree().GetSelectedItem() != nullptr)
        tree = &host_.ResultTree();
    Node node = NodeOf(*tree, tree->GetSelectedItem());
    if (node == nullptr)
        return;
    std::string deviceId, channelId;
    int channel = -1;
    bool byChannel = false;
    const int type = View().Type(node);
    // A device is talked with as a whole, with channel -1 and an empty channel id. A channel is
    // accepted only below an "SVR" device, as in the menus; other items are ignored.
    if (type == IOrganizationView::kDevice) {
        deviceId = View().Id(node);
    } else if (type == IOrganizationView::kChannel && View().DeviceOf(node) != nullptr &&
               View().TypeText(View().DeviceOf(node)) == "SVR") {
        deviceId = View().Id(View().DeviceOf(node));
        channel = View().ChannelNumber(node);
        channelId = View().Id(node);
        byChannel = true;
    } else {
        return;
    }
    if (Services().isTalkingWith && Services().isTalkingWith(deviceId, byChannel, channel)) {
        if (Services().stopTalk)
            Services().stopTalk();
        return;
    }
    if (Services().startTalk)
        Services().startTalk(deviceId, channel, byChannel, channelId);
}
