// CTabCtrlEx: flat owner-drawn tabs in seven colours, optionally reordered by dragging;
// CTabCtrlSSL: a tab control owning one page window per tab, showing the selected tab's page,
// keeping each page's focus and reporting to an ITabEventSink; CMemDC: an off-screen DC that is
// copied to its target when it ends. UI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/cdc.h"
#include "platform/ui/controls.h"

inline constexpr DWORD TCS_BOTTOM = 0x2;
inline constexpr DWORD TCS_RIGHT = 0x2;
inline constexpr DWORD TCS_VERTICAL = 0x80;
inline constexpr DWORD TCS_OWNERDRAWFIXED = 0x2000;

class CTabCtrlEx : public CTabCtrl {
public:
    QEL_DECLARE_RUNTIME_CLASS(CTabCtrlEx)
    CTabCtrlEx();

    struct Colors {
        COLORREF selectedText = 0xC8C8C8, unselectedText = 0xC8C8C8, selectedFill = 0x1E1E1E, unselectedFill = 0x343434,
                 pageArea = 0x343434, background = 0x1E1E1E, border = 0x464646;
    };
    void SetColors(COLORREF selectedText, COLORREF unselectedText, COLORREF selectedFill, COLORREF unselectedFill,
                   COLORREF pageArea, COLORREF background, COLORREF border);
    const Colors& GetColors() const { return colors_; }
    int SetTextFont(const CFont* font, bool repaint);
    const CFont& GetTextFont() const { return font_; }
    void SetDragEnable(bool enable) { dragEnabled_ = enable; }
    // Inserts a text tab; with dragging enabled its name, index and rectangle are recorded.
    virtual int InsertTab(int index, const std::string& text);
    std::string TabText(int index) const;
    // Rewrites the text of a tab; false for a tab that does not exist.
    bool SetTabText(int index, const std::string& text);
    // The number of rows (columns for vertical tabs) the tabs are laid out in; 1 without tabs.
    int GetRowCount() const;

protected:
    void OnWidgetAttached() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    // The area the pages use, as the paint computes it.
    RECT PageArea() const;

private:
    std::string NameAt(POINT point) const;
    void Rebuild();

    CFont font_;
    Colors colors_;
    bool dragEnabled_ = false, dragging_ = false;
    std::string dragged_, over_;
    RECT dragZone_{};
    std::map<std::string, int> indexOf_;
    std::map<std::string, RECT> rectOf_;
    std::vector<std::string> names_;
};

class ITabEventSink {
public:
    virtual ~ITabEventSink() = default;
    virtual void OnTabDblClk(int) {}
    virtual void OnTabRClick(int) {}
    virtual void OnTabActivated(int, int) {}
};

class CTabCtrlSSL : public CTabCtrlEx {
public:
    QEL_DECLARE_RUNTIME_CLASS(CTabCtrlSSL)

    int AddPage(const std::string& title, int pageId, CWnd* page);
    int ActivatePage(int index);
    int GetPageId(int index) const;
    void RemoveAllPages();
    void SetEventSink(ITabEventSink* sink) { sink_ = sink; }
    CWnd* GetPage(int index) const;

    virtual bool WantsPageFocus(int, int) { return true; }
    virtual void PageActivated(int, int) {}
    virtual void PageDeactivated(int, int) {}
    virtual void PageDestroyed(int, int) {}

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnRButtonDown(UINT flags, POINT point) override;
    void OnDestroy() override;

private:
    struct Page {
        CWnd* wnd;
        bool deleteIt;
    };
    void SizePage(int index);
    void RememberFocus(int index);
    void RestoreFocus(int index);

    std::vector<Page> pages_;
    std::vector<HWND> focus_;
    std::vector<int> ids_;
    ITabEventSink* sink_ = nullptr;
};

class CMemDC : public CDC {
public:
    // What the off-screen picture starts with when the target's picture is not copied: black, or
    // (the map control's way) the target's background colour.
    enum class Blank { Black, TargetBkColor };

    // Draws off-screen over rect of target (target's whole image or client when rect is empty);
    // copyBackground starts from the target's picture when it can be read, and from nothing (what
    // lies behind a window shows through) when the target is a window's paint.
    CMemDC(CDC* target, const RECT* rect = nullptr, bool copyBackground = false, Blank blank = Blank::Black);
    ~CMemDC() override;
    const RECT& Rect() const { return rect_; }

private:
    CDC* target_;
    RECT rect_{};
    QImage image_;
};
