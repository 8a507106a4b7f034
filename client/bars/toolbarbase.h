// What the right and the bottom tool bar share: a child dialog of the main window with a normal
// and a full-screen layout; in full-screen mode the bar floats over the video area and hides
// itself when the mouse leaves it. Escape and Enter pressed on the bar do nothing, and every
// message passing through the bar first brings its buttons' enabled states up to date.
// UI thread only.
#pragma once

#include <string>

#include "client/bars/childbar.h"
#include "client/services/barhost.h"
#include "client/shell/clientcontext.h"

class CRgn;
class CLoadBmp;

class CToolBarBase : public CChildBar {
public:
    // The bar of template id (size in dialog units); the context gives the configuration and the
    // language, and outlives the bar.
    CToolBarBase(UINT id, int cx, int cy, IBarHost& host, const ClientContext& context)
        : CChildBar(id, cx, cy), host_(host), context_(context)
    {
    }

    BOOL PreTranslateMessage(MSG* msg) override;
    // Enables the buttons that need the data store online (the command-UI rule).
    virtual void UpdateCommandUI() = 0;
    bool IsFullScreen() const { return m_nFullScreen == 1; }

    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nFullScreen = 1;   // 1 after construction, so that the first switch to 0 takes effect
    int m_nNotTracking = 1;  // 1: no mouse-leave notice asked for yet

protected:
    void OnMouseMove(UINT flags, POINT point) override;
    void OnMouseLeave() override;
    void OnOK() override {}
    void OnCancel() override {}
    // Takes the size of skin; in full-screen mode the window shape leaves out the key colour.
    void ApplyModeShape(const CLoadBmp& skin, bool shaped);

    IBarHost& host_;
    const ClientContext& context_;
};
