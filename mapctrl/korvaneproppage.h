// CKorvanePropPage: the map control's one property page, for containers that show property
// pages. It edits nothing: a child page (dialog template 200, 250 x 62 dialog units) with one
// placeholder text. The control's class factory registers and unregisters it with the control
// under its ProgID and class id below. UI thread only.
#pragma once

#include <string>

#include "platform/ui/cdialog.h"

inline constexpr UINT IDD_PROPPAGE_KORVANE = 200;
inline constexpr UINT IDS_KORVANE_PPG = 2;            // the page's type name
inline constexpr UINT IDS_KORVANE_PPG_CAPTION = 200;  // the page's caption
inline constexpr const char* kKorvanePropPageProgId = "KORVANE.KorvanePropPage.1";
inline constexpr const char* kKorvanePropPageClassId = "{5F0C2A61-3B7E-4D2A-9C41-8E6D2B7A9F13}";

class CKorvanePropPage : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CKorvanePropPage)

    CKorvanePropPage();

    // The page's caption and its type name, from the control's string table.
    std::string GetCaption() const;
    static std::string GetTypeName();
    // Creates the page as a child of a container's window.
    BOOL CreatePage(CWnd* parent);

protected:
    // Only the page's post-processing step: there is no property to move.
    void DoDataExchange(CDataExchange* dx) override;
};

// The control's string table: the text of a string resource; empty when there is none.
std::string LoadKorvaneString(UINT id);
