// The alarm configuration's test fixture: a program folder with the default interface set and
// the sounds, scripted message boxes and file dialogs, a real data store with two schemes in
// force ("Day" 1, "Night" 2) and services that record what the dialogs ask of the client.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/alarmcfg/alarmcfgservices.h"
#include "client/alarmcfg/alarmschemedlg.h"
#include "client/services/bartestsupport.h"
#include "client/shell/alarmschemeinforce.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/documents/xmlalarmschemeparser.h"
#include "platform/ui/hosts.h"

namespace qel::alarmcfg::testing {

// Tests derive from this, call Open and then read what the callbacks recorded. dlg_ is declared
// last so that it is destroyed before the store, the folder and the counters its callbacks use.
class AlarmConfigFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        files_ = std::make_shared<qel::ui::ScriptedFileDialogHost>();
        qel::ui::Hosts::Set(files_);
        store_.WithAlarmDocuments([](const CDataCenter::AlarmDocuments& inForce) {
            inForce.scheme.AddScheme("Day");
            inForce.scheme.AddScheme("Night");
        });
        // Both schemes get all three parts in the store. alarmStay is 10 for scheme 1 and 20 for
        // scheme 2, so a test can tell whose global part was loaded.
        for (int32_t id : {1, 2}) {
            auto global = std::make_unique<XMLAlarmGlobalParser>();
            global->alarmStay = 10 * id;
            ASSERT_EQ(store_.SetSchemeAlarmGlobal(id, global.release()), 0);
            ASSERT_EQ(store_.SetSchemeAlarmEnable(id, new XMLAlarmEnableParser()), 0);
            ASSERT_EQ(store_.SetSchemeAlarmLink(id, new XMLAlarmLinkParser()), 0);
        }
    }
    void TearDown() override
    {
        // The dialog goes while the scripted file host is still installed; the host is taken out
        // after it.
        dlg_.reset();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
    }

    // The callbacks capture the fixture and read its members when called, so a test can change
    // now_, fetchResult_ or uploadResult_ after Open and the next call sees it.
    AlarmConfigServices Services()
    {
        AlarmConfigServices s;
        s.store = &store_;
        s.schemeInForce = &inForce_;
        s.fetchPart = [this](uint32_t id, int part) {
            // Recorded as the scheme id, a dash and the part's file name, in call order.
            fetches_.push_back(std::to_string(id) + "-" + SchemePartFileName(part));
            return fetchResult_;
        };
        s.resetFetch = [this](uint32_t id) { resets_.push_back(id); };
        s.upload = [this](int kind, uint32_t id) {
            // Recorded as kind:scheme, so the arming upload (2) of scheme 1 reads "2:1".
            uploads_.push_back(std::to_string(kind) + ":" + std::to_string(id));
            return uploadResult_;
        };
        s.selectSchemeByTime = [this] { ++schedules_; };
        s.stopMapFlash = [this] { ++mapStops_; };
        // Packs id and kind into one number: id 2003 gives 20030 plus the kind, which is readable
        // while the kind is a single digit.
        s.pushAlarmRecord = [this](const LOGIC_COMMAND& record) { records_.push_back(record.id * 10 + record.kind); };
        s.nowMinutes = [this] { return now_; };
        s.programFolder = [this] { return folder_.Root(); };
        s.context = &folder_.Context();
        return s;
    }
    // A failed assertion here leaves only this helper, not the calling test, so dlg_ may then be
    // without a window.
    void Open()
    {
        dlg_ = std::make_unique<CAlarmSchemeDlg>(Services());
        ASSERT_TRUE(dlg_->Create(nullptr));
        dlg_->ShowWindow(SW_SHOW);
        dlg_->LoadSchemes();
        qel::ui::ProcessPendingMessages(20);
    }
    std::vector<std::string> Boxes() { return folder_.TakeBoxTexts(); }
    HTREEITEM TreeItem(const std::string& name)
    {
        CTreeCtrl& tree = dlg_->Tree();
        // Walks the top level only; children aren't searched, and the first of several equal names
        // wins.
        for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item))
            if (tree.GetItemText(item) == name)
                return item;
        return nullptr;
    }
    std::vector<std::string> TreeNames()
    {
        std::vector<std::string> names;
        CTreeCtrl& tree = dlg_->Tree();
        for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item))
            names.push_back(tree.GetItemText(item));
        return names;
    }
    void SetText(CWnd& dialog, UINT id, const std::string& text)
    {
        CWnd* control = dialog.GetDlgItem(static_cast<int>(id));
        ASSERT_NE(control, nullptr) << id;
        control->SetWindowText(text);
    }
    // Acts as a user's click would: state first, then the command, then a short run of the message
    // loop for whatever the handler posted.
    void Click(CWnd& dialog, UINT id)
    {
        auto* button = dynamic_cast<CButton*>(dialog.GetDlgItem(static_cast<int>(id)));
        ASSERT_NE(button, nullptr) << id;
        // The command is sent straight to the dialog and bypasses the button, so an automatic
        // check box has to be flipped by hand before the handler reads it.
        if ((button->GetStyle() & BS_TYPEMASK) == BS_AUTOCHECKBOX)
            button->SetCheck(button->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        qel::ui::ProcessPendingMessages(5);
    }
    bool Checked(CWnd& dialog, UINT id)
    {
        auto* button = dynamic_cast<CButton*>(dialog.GetDlgItem(static_cast<int>(id)));
        // A missing control also reads as unchecked, so a false result doesn't prove that the
        // control exists.
        return button != nullptr && button->GetCheck() == BST_CHECKED;
    }

    qel::bars::testing::ProgramFolder folder_;
    std::shared_ptr<qel::ui::ScriptedFileDialogHost> files_;
    CDataCenter store_;
    CAlarmSchemeInForce inForce_;
    // Minutes of the day: 600 is 10:00.
    int now_ = 10 * 60;
    // 1 is success for fetches and uploads; a test sets another value to play a failure.
    int fetchResult_ = 1;
    int uploadResult_ = 1;
    int schedules_ = 0;
    int mapStops_ = 0;
    std::vector<std::string> fetches_;
    std::vector<uint32_t> resets_;
    std::vector<std::string> uploads_;
    std::vector<int> records_;
    std::unique_ptr<CAlarmSchemeDlg> dlg_;
};

}  // namespace qel::alarmcfg::testing
