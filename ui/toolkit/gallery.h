// The toolkit's gallery: one skinned frame holding every control of the toolkit in its states,
// for review pictures (scripts/screenshot.sh toolkit-gallery) and the look test.
#pragma once

#include <memory>
#include <string>

#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"
#include "ui/toolkit/skinheader.h"
#include "ui/toolkit/skinslider.h"
#include "ui/toolkit/staticex.h"
#include "ui/toolkit/tabctrl.h"
#include "ui/toolkit/testorganization.h"

class CToolkitGallery : public CPopDlgFrame {
public:
    static constexpr UINT kTemplateId = 9101;
    // root: the folder holding Interface\Default (the project's resources).
    explicit CToolkitGallery(const std::string& root);
    static void RegisterTemplate();
    BOOL OnInitDialog() override;

private:
    HBITMAP Picture(const std::string& file);

    std::string root_;
    std::vector<std::unique_ptr<CBitmap>> pictures_;
    CFont captionFont_;  // the captions' and labels' font
    CStaticEx captions_[8];
    CxSkinButton skinButtons_[4];
    CXButton xButtons_[3];
    CSkinSlider sliders_[2];
    CStaticEx labels_[2];
    CSkinCbx combos_[2];
    CAutoSelectCmb autoCombo_;
    CEditEx edit_, password_;
    CMyCharLimitEdit limited_;
    // Tabs with a colour-coded alarm list and a progress list as pages, and a device tree.
    void BuildOrganization();
    CTabCtrlSSL tabs_;
    CMyList alarms_;
    CSkinHeaderCtrl alarmHeader_;
    CProgressListCtrl downloads_;
    CMyTreeCtrl tree_;
    std::vector<std::unique_ptr<qel::toolkit::testing::FixtureNode>> nodes_;
    qel::toolkit::testing::FixtureView view_;
    struct TreeSink : CMyTreeCtrl::ISink {
        int ItemImage(IOrganizationView::Node, CMyTreeCtrl*, int) override { return -1; }
        int ItemColor(IOrganizationView::Node node, COLORREF* color, CMyTreeCtrl*, int) override;
    } sink_;
};

// Shows the gallery offscreen and saves it; false when it could not be written.
bool SaveToolkitGallery(const std::string& root, const std::string& file);
// Shows the gallery with its first combo box dropped down and saves it, the list drawn over it.
bool SaveToolkitComboDropDown(const std::string& root, const std::string& file);
// Shows a skinned message box (Yes/No/Cancel with the question icon) and saves it.
bool SaveToolkitMessageBox(const std::string& root, const std::string& file);
// Shows a taskbar notice with the default set's card and saves it.
bool SaveToolkitNotifier(const std::string& root, const std::string& file);
