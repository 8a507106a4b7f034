// CSnapList: the scrolling list of face-recognition results both result windows use (the match
// list's CItemPanelOpt and the combined window's CItemPanel): entries of a fixed height, newest on
// top, drawn by two reusable item windows; the scroll position counts units of 5 pixels and
// snaps the top entry to the units; a new entry slides in from the top edge unless the mouse is
// over the list. A list supplies its entries and its item windows; its style says how far a
// scroll bar line moves. UI thread only.
#pragma once

#include <QImage>
#include <algorithm>
#include <deque>
#include <string>

#include "client/face/facescrollbar.h"
#include "client/face/facewindowservices.h"
#include "platform/ui/cwnd.h"

// The scroll bar's codes (WM_VSCROLL's low word).
inline constexpr UINT kScrollLineUp = 0;
inline constexpr UINT kScrollLineDown = 1;
inline constexpr UINT kScrollPageUp = 2;
inline constexpr UINT kScrollPageDown = 3;
inline constexpr UINT kScrollThumbPosition = 4;
inline constexpr UINT kScrollThumbTrack = 5;
inline constexpr UINT kScrollTop = 6;
inline constexpr UINT kScrollBottom = 7;

// One of a snapping list's two item windows: it paints what Render draws and keeps which of its
// pictures the mouse is over (inside the 5-pixel border), repainting when that changes.
class CSnapItem : public CWnd {
public:
    virtual QImage Render(int width) const = 0;

protected:
    explicit CSnapItem(int pictures) : pictures_(pictures) {}
    // The place of a picture (0 the face, then the candidates) in the item.
    virtual RECT PictureRect(int picture) const = 0;
    // The hover state at a mouse position in the item.
    void TrackHover(POINT point);
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

    bool hovered_ = false;
    int hoverPicture_ = -1;

private:
    int pictures_;
};

class CSnapList : public CFaceFeedWnd {
public:
    static constexpr int kMaxEntries = 20;
    static constexpr int kTrimEntries = 2;  // dropped, oldest first, when a new entry finds the list full
    static constexpr int kUnitPixels = 5;

    // What tells one list from the other.
    struct Style {
        int entryHeight = 0;     // pixels
        int page = 0;            // units of a page
        int wheelStep = 10;      // units per notch of the wheel
        int takeTimerMs = 0;     // how often a waiting result is taken
        int slideStep = 0;       // pixels per step of the slide-in
        QRgb back = 0;           // the background behind the items
        int emptyTextFlags = 0;  // Qt alignment of "Nothing to be painted here!"
        int lineStep = 1;        // units of a scroll bar line (a page button moves one unit)
    };

    explicit CSnapList(const Style& style);

    // One step of the slide-in; at its end the list scrolls back to the top.
    void SlideStep() override;
    void ScrollTo(int position);
    // The position moved by delta units, kept inside the list.
    void ScrollBy(int delta) { ScrollTo(std::clamp(position_ + delta, 0, MaxPosition())); }

    int Position() const { return position_; }
    int TopIndex() const { return topIndex_; }
    int TopHeight() const { return topHeight_; }
    CFaceScrollBar& ScrollBar() { return bar_; }
    // The list's background as painted (the empty text when there is no entry).
    QImage RenderBackground() const;
    // The list with its visible items as the screen shows it.
    QImage RenderVisible() const;

protected:
    int UnitsPerEntry() const { return style_.entryHeight / kUnitPixels; }
    int MaxPosition() const;
    // The scroll bar made and the take timer started, once the list and its items are.
    void FinishCreate();
    // After a new entry: the position kept inside the list and, with the mouse elsewhere, the
    // slide-in started.
    void EntryAdded(bool cursorInside);
    void LayoutItems();

    // ---- What a list supplies ----
    virtual int EntryCount() const = 0;
    // The list's two item windows.
    virtual CSnapItem& ItemWindow(int slot) = 0;
    virtual const CSnapItem& ItemWindow(int slot) const = 0;
    // The item in that slot shows the entry of that index (0 the oldest), or none (-1) while hidden.
    virtual void ShowEntry(int slot, int index) = 0;
    // The text of an empty list, translated.
    virtual std::string EmptyText() const = 0;
    // A scroll bar code (line, page, thumb, top, bottom).
    void OnVScroll(UINT code, int trackPosition);

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int position_ = 0;
    int topIndex_ = 0;
    int topHeight_ = 0;

private:
    Style style_;
    CFaceScrollBar bar_;
};

// A snapping list of entries of one kind, shown by its two item windows of one kind, in a face
// window (its owner) whose services and texts it uses.
template <class EntryT, class ItemT, class OwnerT>
class CSnapListOver : public CSnapList {
public:
    const std::deque<EntryT>& Entries() const { return entries_; }
    ItemT& Item(int slot) { return slot == 0 ? item0_ : item1_; }
    OwnerT& Owner() { return owner_; }
    FaceWindowServices& Services() { return owner_.Services(); }

protected:
    // The item windows are made over the list itself (the derived list, list).
    template <class ListT>
    CSnapListOver(const Style& style, OwnerT& owner, ListT& list)
        : CSnapList(style), owner_(owner), item0_(list), item1_(list)
    {
    }

    int EntryCount() const override { return static_cast<int>(entries_.size()); }
    CSnapItem& ItemWindow(int slot) override { return slot == 0 ? item0_ : item1_; }
    const CSnapItem& ItemWindow(int slot) const override { return slot == 0 ? item0_ : item1_; }
    std::string EmptyText() const override { return owner_.Services().translate("Nothing to be painted here!"); }

    OwnerT& owner_;
    std::deque<EntryT> entries_;
    ItemT item0_;
    ItemT item1_;
    int nextSequence_ = 0;
};
