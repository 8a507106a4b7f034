// The alarm configuration pages' test fixture: the sample organisation (alarmcfgsample.h) in the
// real data store, a parent window for the pages and services that record the uploads and the
// information lines. The program folder gives translations, skin and scripted message boxes.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <string>

#include "client/alarmcfg/alarmcfgsample.h"
#include "client/alarmcfg/alarmpageservices.h"
#include "client/services/bartestsupport.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudorganization.h"
#include "platform/ui/hosts.h"
#include "ui/toolkit/devicetree.h"

namespace qel::alarmcfg::testing {

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadOrganization(FixtureOrganization());
        parent_.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 960, 660}, nullptr, 0);
        QDir().mkpath(QEL_SCREENSHOT_DIR);
    }
    void TearDown() override { parent_.DestroyWindow(); }

    void LoadOrganization(const std::string& xml)
    {
        auto* organization = new RUDOrganization();
        ASSERT_EQ(organization->Parse(xml.c_str(), xml.size()), 0);
        const int32_t groups[] = {7};
        store_.SetUserGroups(groups, 1);
        store_.SetOrganization(7, organization);
        ASSERT_EQ(store_.RebuildOrganizationIndex(), 0);
    }

    AlarmPageServices Services()
    {
        AlarmPageServices s;
        s.store = &store_;
        s.upload = [this](int kind, uint32_t scheme) {
            uploads_.push_back({kind, scheme});
            return uploadResult_;
        };
        s.addInformation = [this](const std::string& line) { information_.push_back(line); };
        s.maxWindows = [] { return 9; };
        s.translate = &folder_.Context();
        return s;
    }

    // The item of a title anywhere in the tree.
    static HTREEITEM Find(CTreeCtrl& tree, const std::string& title)
    {
        return qel::bars::testing::FindTreeItemByText(tree, title);
    }

    std::vector<std::string> Boxes() { return folder_.TakeBoxTexts(); }

    qel::bars::testing::ProgramFolder folder_;
    CDataCenter store_;
    CWnd parent_;
    std::vector<std::pair<int, uint32_t>> uploads_;
    int uploadResult_ = 1;
    std::vector<std::string> information_;
};

}  // namespace qel::alarmcfg::testing
