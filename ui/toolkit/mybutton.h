// CMyButton: a bitmap button the operator drags along a horizontal track (the playback time
// line's thumb and its start and end markers). It posts its parent 6449 on a press, 6451 with
// the centre's offset from the track origin while dragged, and 6450 with that offset on release.
// UI thread only.
#pragma once

#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/windowcodes.h"

class CMyButton : public CButton {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMyButton)
    enum Kind { kThumb = 0, kStartMarker = 1, kEndMarker = 2 };

    // Loads the kind's picture from "playback_graphics_config.ini" [MainSettings] of the set.
    bool LoadImage(const std::string& root, const std::string& setFolder);
    void SetBitmap(HBITMAP bitmap);
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

    int m_y = 0;       // the button's y in its parent
    int m_origin = 0;  // parent x of the centre at value 0
    int m_length = 0;  // pixels the centre may move right of the origin
    int m_kind = kThumb;

protected:
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnKillFocus(CWnd* newWnd) override;

private:
    RECT RectInParent() const;

    CBitmap bitmap_;
    bool pressed_ = false;
    POINT press_{};
};
