/*
 * Links alarm outputs to the actions of one linkage entry. The constructor gives the base class
 * its template and control ids; when the dialog opens, the base calls back for the settings, the
 * source tree flags and the items already linked. OnLink turns the tree selection and the settings
 * into an AlarmLinkAction, stores it in the entry and shows it through AddActionItem, the path
 * that also lists the existing actions. OnUnlink rebuilds the output id from the linked tree's
 * node and removes the action and its item.
 */
#include "client/alarmcfg/alarmlinkactiondlg.h"

#include <cstdio>

#include "client/talk/talkskin.h"
#include "logic/text/logictext.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "platform/ui/dialogitems.h"

using alarmcfg::Warn;

CAlarmLinkActionDlg::CAlarmLinkActionDlg(AlarmPageServices services)
    : CAlarmLinkDlgBase(IDD_ALARM_LINK_ACTION, IDC_LINK_ACTION_SOURCE, std::move(services))
{
    // The base finds the stay edit and the group box through these two ids, which it leaves at 0,
    // so they must be set before the window is created.
    stayId_ = IDC_LINK_ACTION_STAY;
    groupId_ = IDC_LINK_ACTION_GROUP;
    RegisterTemplate();
}

void CAlarmLinkActionDlg::RegisterTemplate()
{
    // The group box starts at y 32 and is 124 high, so the settings must end above 156; the note
    // at 114 ends at 150. ">>" sits at 166 and "<<" 22 below it.
    RegisterLinkTemplate(
        IDD_ALARM_LINK_ACTION, IDC_LINK_ACTION_SOURCE,
        {"AlarmOut List", "LinkageAction", "Existed Action", IDC_LINK_ACTION_GROUP, 124, 166},
        {
            {"Static", "Action", 0xFFFF, 180, 48, 54, 10, dlgitem::kChild},
            {"ComboBox", "", IDC_LINK_ACTION_ACTION, 236, 46, 40, 60, dlgitem::kTabStop | CBS_DROPDOWNLIST},
            {"Static", "Control", 0xFFFF, 180, 72, 54, 10, dlgitem::kChild},
            {"ComboBox", "", IDC_LINK_ACTION_CONTROL, 236, 70, 40, 60, dlgitem::kTabStop | CBS_DROPDOWNLIST},
            {"Static", "StayTime(s)", 0xFFFF, 180, 96, 54, 10, dlgitem::kChild},
            {"Edit", "", IDC_LINK_ACTION_STAY, 236, 94, 40, 12, dlgitem::kTabStop | WS_BORDER | ES_NUMBER},
            {"Static", "StayTime is enable only when auto control", 0xFFFF, 182, 114, 94, 36, dlgitem::kChild},
        });
}

void CAlarmLinkActionDlg::DoDataExchange(CDataExchange* dx)
{
    CAlarmLinkDlgBase::DoDataExchange(dx);
    DDX_Control(dx, IDC_LINK_ACTION_ACTION, actionBox_);
    DDX_Control(dx, IDC_LINK_ACTION_CONTROL, controlBox_);
}

void CAlarmLinkActionDlg::FillSettings()
{
    for (CSkinCbx* box : {&actionBox_, &controlBox_}) {
        qel::talk::SkinCombo(*box, nullptr);
        box->ResetContent();
    }
    // The order is part of the stored data: OnLink saves the action index plus 1, so Open is 1 and
    // Close is 2, and sets autoCtrl to 1 for index 1, Auto.
    actionBox_.AddString(services_.translate("Open"));
    actionBox_.AddString(services_.translate("Close"));
    controlBox_.AddString(services_.translate("Manual"));
    controlBox_.AddString(services_.translate("Auto"));
    actionBox_.SetCurSel(0);
    controlBox_.SetCurSel(0);
}

std::string CAlarmLinkActionDlg::DetailText(const AlarmLinkAction& action) const
{
    char text[256];
    // The temporary strings live until the call ends, so their c_str() pointers stay valid. Text
    // beyond 255 characters is cut.
    std::snprintf(text, sizeof(text), "%s:%s %s:%s %s:%d", services_.translate("Action").c_str(),
                  services_.translate(action.action == 1 ? "Open" : "Close").c_str(),
                  services_.translate("Control").c_str(),
                  services_.translate(action.autoCtrl == 1 ? "Auto" : "Manual").c_str(),
                  services_.translate("Staytime").c_str(), action.stay);
    return text;
}

void CAlarmLinkActionDlg::AddActionItem(const AlarmLinkAction& action)
{
    std::string deviceTitle, outputName;
    // Only the display is filtered: an action whose output may not be shown stays in the entry
    // without an item.
    if (!alarmcfg::OutputVisible(services_.store, action.outputId, &deviceTitle, &outputName))
        return;
    AddLinkedItem(FindNode(IOrganizationView::kAlarmOut, action.outputId), deviceTitle + "-" + outputName,
                  DetailText(action));
}

void CAlarmLinkActionDlg::AddLinkedItems()
{
    if (entry_ == nullptr)
        return;
    AlarmLinkAction action;
    for (int r = entry_->GetFirstAction(&action); r == 0; r = entry_->GetNextAction(&action))
        AddActionItem(action);
}

namespace {

std::string OutputIdOf(const COrganizationSnapshot::OrgNode* output)
{
    // Output numbers count from 0, so the tests' "Sixteen out 2" on device d16 becomes d16O1.
    char id[64] = {};
    MakeAlarmOutId(output->device != nullptr ? output->device->id.data() : "", output->number, id, sizeof(id));
    return id;
}

}  // namespace

void CAlarmLinkActionDlg::OnLink()
{
    if (entry_ == nullptr)
        return;
    std::string nodeId;
    const alarmlinkrules::Target target = SelectedTarget(&nodeId);
    const bool output = target == alarmlinkrules::Target::AlarmOutput;
    // The node cannot be null here, because SelectedTarget has just read its type from the same
    // selection.
    const std::string outputId = output ? OutputIdOf(NodeOf(sourceTree_.GetSelectedItem(), sourceTree_)) : "";
    const alarmlinkrules::OutputLinkDecision decision =
        alarmlinkrules::DecideOutputLink(target, ItemText(stayId_), output && entry_->HasAction(outputId.c_str()));
    // A refusal leaves before stay_ or the entry has changed.
    if (!decision.message.empty()) {
        Warn(this, services_.translate, decision.message);
        return;
    }
    stay_ = decision.stay;
    AlarmLinkAction action;
    std::snprintf(action.outputId, sizeof(action.outputId), "%s", outputId.c_str());
    action.action = static_cast<uint8_t>(actionBox_.GetCurSel() + 1);
    action.autoCtrl = static_cast<uint8_t>(controlBox_.GetCurSel() == 1 ? 1 : 0);
    // The stay is stored for manual control too; the control setting does not clear it.
    action.stay = static_cast<uint16_t>(stay_);
    entry_->AddAction(action);
    AddActionItem(action);
}

void CAlarmLinkActionDlg::OnUnlink()
{
    if (entry_ == nullptr)
        return;
    HTREEITEM item = linkedTree_.GetSelectedItem();
    const OrgNode* node = NodeOf(item, linkedTree_);
    // A detail line carries no node, so it reaches the check as no link, just like an empty
    // selection.
    if (const std::string message = alarmlinkrules::CheckUnlink(node != nullptr, false); !message.empty()) {
        Warn(this, services_.translate, message);
        return;
    }
    entry_->DeleteAction(OutputIdOf(node).c_str());
    linkedTree_.DeleteItem(item);
}
