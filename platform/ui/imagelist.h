// Image lists: a row of equally sized pictures that tree items show by index. A strip bitmap is
// cut into pictures of the list's width, its mask colour made transparent. A list also makes the
// picture a drag shows under the pointer (one drag at a time, as on the system). UI thread only.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <vector>

#include "platform/ui/wintypes.h"

class CBitmap;
class CWnd;
class QLabel;

inline constexpr UINT ILC_MASK = 0x1;
inline constexpr UINT ILC_COLOR32 = 0x20;
inline constexpr int TVSIL_NORMAL = 0;

class CImageList {
public:
    CImageList() = default;
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // Pictures of cx x cy; initial and grow are sizes the list may reserve.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Cuts the bitmap into pictures of the list's width, left to right; pixels of the mask colour
    // become transparent (with ILC_MASK). The index of the first picture added, -1 on failure.
    int Add(CBitmap* bitmap, COLORREF mask);
    // One picture, scaled to the list's size when it differs. Its index, -1 on failure.
    int Add(const QPixmap& picture);
    int GetImageCount() const { return static_cast<int>(icons_.size()); }
    BOOL GetImageSize(int* cx, int* cy) const;
    // The picture at an index; a null icon outside the list.
    QIcon Icon(int index) const;
    BOOL DeleteImageList();
    bool IsCreated() const { return cx_ > 0; }

    // The drag picture: shown at a screen point (offset by the hot spot the drag began with),
    // moved with the pointer and taken down at the end. BeginDrag uses picture index of this list.
    BOOL BeginDrag(int index, POINT hotSpot);
    static BOOL DragEnter(CWnd* lockWindow, POINT screenPoint);
    static BOOL DragMove(POINT screenPoint);
    static void EndDrag();
    // The window showing the drag picture; null when no drag is shown (tests).
    static QLabel* DragWindow();

private:
    int cx_ = 0, cy_ = 0;
    UINT flags_ = 0;
    std::vector<QIcon> icons_;
};
