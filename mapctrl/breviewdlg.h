// CBreviewDlg: the map control's overview window (a child dialog of template 266) in the control's
// bottom right corner. It shows the whole current picture scaled down, a frame around the part the
// control's view shows and a small square per node of the current map; a click in it moves the
// control's view there. While the operator works in it the control's overview button sits just
// left of it; five seconds after the last click the button goes.
//
// Threads: the control's window thread; the owner's node lists are read under their own locks.
#pragma once

#include "mapctrl/korvanenodes.h"
#include "mapctrl/korvaneview.h"
#include "platform/ui/cdc.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"

class CBreviewDlg : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CBreviewDlg)

    static constexpr UINT kTemplateId = 266;
    static constexpr UINT_PTR kButtonTimer = 1;
    static constexpr UINT kButtonTimeMs = 5000;
    static constexpr int kNodeSquare = 5;

    CBreviewDlg();
    ~CBreviewDlg() override;

    // Registers template 266 (once per process).
    static void RegisterTemplate();

    // The control's view (its geometry, its overview button) and the shown map's nodes.
    void SetOwner(CKorvaneView* view, CMapNodes* nodes)
    {
        m_pView = view;
        m_pNodes = nodes;
    }

    // Takes a new map picture: with an owner, sizes and places the window over about 6.18% of the
    // owner's client area in the picture's proportions, in its bottom right corner, and records
    // that rectangle (PlacedRect); then scales the picture into the thumbnail. 1; 0 when the
    // bitmap is not valid (nothing changes).
    int SetPicture(HBITMAP bitmap, int width, int height);
    // The overview's place in the control's client area, as SetPicture and the control's resize
    // leave it.
    RECT PlacedRect() const { return m_rcPlaced; }
    void SetPlacedRect(const RECT& rect) { m_rcPlaced = rect; }
    // home: the overview button back to its own place; else just left of the overview, centred on
    // it, with the button timer started. Either way the button shows. 0; -1 without an owner.
    int PlaceButton(bool home);
    // The frame of the owner's view in the overview's client coordinates; false when the owner
    // shows nothing to frame.
    bool ViewFrame(RECT* frame) const;
    // Where the square of a node at picture position (x, y) has its top left corner.
    POINT NodeCorner(int x, int y) const;
    // The thumbnail (tests).
    HBITMAP Thumbnail() const { return m_bmpThumb.GetSafeHandle(); }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnTimer(UINT_PTR id) override;

private:
    CKorvaneView* m_pView = nullptr;
    CMapNodes* m_pNodes = nullptr;
    RECT m_rcPlaced{0, 0, 0, 0};
    CBitmap m_bmpThumb;
    CBrush m_brFrame;
    CBrush m_brNode;
};
