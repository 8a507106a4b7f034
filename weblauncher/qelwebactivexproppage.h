// The control's one property page: a caption and one static text, no other controls (the control
// has no properties to edit). It is registered with the control; its factory makes no object.
#pragma once

namespace qel::weblauncher {

class CQelWebActiveXPropPage {
public:
    static constexpr int IDD = 200;          // its dialog template
    static constexpr int IDS_CAPTION = 200;  // its caption string
    static const char* Caption();
    static const char* StaticText();
};

}  // namespace qel::weblauncher
