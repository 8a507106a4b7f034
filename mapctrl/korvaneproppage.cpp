/*
 * Supplies the map control's property page: its dialog template, its strings and its creation. The
 * template is built in code and registered by each page's constructor, so that CreatePage finds it
 * under the page's id. Caption and type name both come from one string lookup.
 */
#include "mapctrl/korvaneproppage.h"

namespace {

void RegisterPageTemplate()
{
    DialogTemplate page;
    page.id = IDD_PROPPAGE_KORVANE;
    page.cx = 250;
    page.cy = 62;
    page.style = WS_CHILD;
    DialogItemTemplate text;
    text.win32Class = "Static";
    text.text = "The map control has no properties to set here.";
    // 0xFFFF is the usual id of a static text that no code looks up.
    text.id = 0xFFFF;
    text.x = 8;
    text.y = 24;
    text.cx = 234;
    text.cy = 12;
    text.style = WS_CHILD | WS_VISIBLE | SS_CENTER;
    page.items.push_back(text);
    RegisterDialogTemplate(page);
}

}  // namespace

std::string LoadKorvaneString(UINT id)
{
    switch (id) {
        case IDS_KORVANE_PPG:
            return "Korvane Property Page";
        case IDS_KORVANE_PPG_CAPTION:
            return "常规";
        default:
            return {};
    }
}

CKorvanePropPage::CKorvanePropPage() : CDialog(IDD_PROPPAGE_KORVANE)
{
    RegisterPageTemplate();
}

std::string CKorvanePropPage::GetCaption() const
{
    return LoadKorvaneString(IDS_KORVANE_PPG_CAPTION);
}

std::string CKorvanePropPage::GetTypeName()
{
    return LoadKorvaneString(IDS_KORVANE_PPG);
}

BOOL CKorvanePropPage::CreatePage(CWnd* parent)
{
    return Create(IDD_PROPPAGE_KORVANE, parent);
}

void CKorvanePropPage::DoDataExchange(CDataExchange*) {}
