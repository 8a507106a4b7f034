// The map control's popups as a host has them: libKorvane.so made by its ProgID and driven only
// through Invoke; the popups found among the control's windows.
#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "mapctrl/korvaneids.h"
#include "platform/component/component.h"
#include "platform/testing/tempdir.h"
#include "platform/ui/controls.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"
#include "platform/ui/sysinfo.h"

namespace {

using namespace qel::component;
using namespace qel::korvane;

// The parent directories are made first because an ofstream creates a file but not the folders
// above it. Binary mode writes the text byte for byte.
void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The static instance is loaded on the first call and then shared by the tests in this process. A
// failed load is only recorded by EXPECT_TRUE, so the caller still gets a reference, and the
// Register assertion in SetUp comes next.
ComponentLibrary& Library()
{
    static ComponentLibrary library;
    if (library.Path().empty()) {
        EXPECT_TRUE(library.Load(QEL_KORVANE_LIBRARY)) << library.Error();
    }
    return library;
}

class KorvanePopupsHostTest : public ::testing::Test {
protected:
    // The steps depend on each other: the registration must exist before the control is created
    // from the registry file, the host window before the control's window, and the picture path
    // and file before the document is loaded.
    void SetUp() override
    {
        registryFile_ = dir_ / "registry.ini";
        ASSERT_EQ(Library().Register(registryFile_), S_OK);
        ASSERT_TRUE(host_.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 500, 400}, nullptr, 0));
        ComponentRegistry registry(registryFile_);
        control_ = CreateRegisteredControl(registry, kProgId, &library_);
        ASSERT_TRUE(control_);
        window_ = control_->CreateControlWindow(host_.m_hWnd, RECT{0, 0, 500, 400}, 1017);
        ASSERT_NE(window_, HWND{0});
        Call(KV_IMGPATH, {Variant::String(dir_ / "pictures")}, DISPATCH_PROPERTYPUT);
        const std::string doc = dir_ / "site.xml";
        WriteFile(doc, R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)"
                       R"(<Image id="1" name="Campus" title="t" image="1.png"/></Images><Maps>)"
                       R"(<Map id="1" linkPos="0:0"><Door id="d1" physicalid="p" title="Gate" pos="5:5" type="1")"
                       R"( num="1"/></Map></Maps></MapInfo>)");
        // The picture is put under the directory handed over as KV_IMGPATH, in LocalDomain, with
        // the file name that the Image element gives.
        std::filesystem::create_directories(dir_ / "pictures/LocalDomain");
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(0x336699);
        ASSERT_TRUE(picture.save(QString::fromStdString(dir_ / "pictures/LocalDomain/1.png"), "PNG"));
        ASSERT_EQ(Call(KV_LOADXMLFILE, {Variant::String(doc)}), Variant::Int32(0));
    }

    // A failing dispatch is recorded with its number but doesn't stop the test; the caller then
    // compares whatever the result variant holds.
    Variant Call(DISPID id, std::vector<Variant> args, uint16_t kind = DISPATCH_METHOD)
    {
        Variant result;
        EXPECT_EQ(control_->Invoke(id, kind, args, &result), S_OK) << "dispatch number " << id;
        return result;
    }

    // The control's popup window of a class, or null.
    CWnd* Popup(const std::string& runtimeClass) const
    {
        CWnd* control = CWnd::FromHandle(window_);
        if (control == nullptr)
            return nullptr;
        // Only direct children are searched, so a widget nested inside a popup can't be taken for
        // one. A child without a live window handle is passed over.
        for (QWidget* child : control->GetWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            CWnd* wnd = CWnd::FromWidget(child);
            if (wnd != nullptr && wnd->GetSafeHwnd() != 0 && runtimeClass == wnd->GetRuntimeClassName())
                return wnd;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the control goes first, while the library object
    // it was created with, the host window and the temporary directory still exist.
    qel::testing::TempDir dir_;
    std::string registryFile_;
    CWnd host_;
    ComponentLibrary library_;
    HWND window_ = 0;
    std::unique_ptr<IControl> control_;
};

// Both popups must exist as soon as a document is loaded, with the tree hidden; KV_HIDEPANEL with
// 1 then shows it and 0 hides it again, despite the name.
TEST_F(KorvanePopupsHostTest, HidePanelShowsTheDeviceTreeBesideTheControlAndHidesIt)
{
    CWnd* popup = Popup("CNodeListDlg");
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(Popup("CBreviewDlg"), nullptr);
    EXPECT_FALSE(popup->IsWindowVisible());
    Call(KV_HIDEPANEL, {Variant::Int32(1)});
    EXPECT_TRUE(popup->IsWindowVisible());
    RECT place{};
    popup->GetWindowRect(&place);
    const int width = place.right - place.left;
    RECT control{};
    CWnd::FromHandle(window_)->GetWindowRect(&control);
    // The place is checked only when the popup fits to the right of the 500 pixel wide control. On
    // a 1920 wide screen with the control at 0, 1420 pixels are free and the popup belongs at 502,
    // ten pixels above the control's top.
    if (GetSystemMetrics(SM_CXSCREEN) - (control.left + 500) >= width) {
        EXPECT_EQ(place.left, control.left + 500 + 2);
        EXPECT_EQ(place.top, control.top - 10);
    }
    auto* tree = dynamic_cast<CTreeCtrl*>(popup->GetDlgItem(211));
    ASSERT_NE(tree, nullptr);
    // The root carries the name of the Image element, and the door's title appears as its child.
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), "Campus");
    EXPECT_EQ(tree->GetItemText(tree->GetChildItem(tree->GetRootItem())), "Gate");
    Call(KV_HIDEPANEL, {Variant::Int32(0)});
    EXPECT_FALSE(popup->IsWindowVisible());
}

// The popup is looked up only after the skin has changed, because the windows are made again and a
// pointer from before would not be the one to inspect.
TEST_F(KorvanePopupsHostTest, ANewSkinMakesThePopupsAnewWithTheTreeFilledAgain)
{
    const uint32_t green = 0x00308040;
    ASSERT_EQ(Call(KV_SETOCXATTRIBUTE, {Variant::Int32(0), Variant::Int32(0), Variant::UInt32(green)}),
              Variant::Int32(0));
    CWnd* popup = Popup("CNodeListDlg");
    ASSERT_NE(popup, nullptr);
    auto* tree = dynamic_cast<CTreeCtrl*>(popup->GetDlgItem(211));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), "Campus");
    // The expected colour goes through the same ToQColor conversion, so the test doesn't depend on
    // the byte order of the packed value.
    EXPECT_EQ(tree->GetWidget()->palette().color(QPalette::Base), qel::ui::ToQColor(green));
    // A second change, now with style 1, checks that the popups can be replaced more than once.
    ASSERT_EQ(Call(KV_SETOCXATTRIBUTE, {Variant::Int32(1), Variant::Int32(0), Variant::UInt32(0x00CA9050)}),
              Variant::Int32(0));
    ASSERT_NE(Popup("CBreviewDlg"), nullptr);
}

}  // namespace
