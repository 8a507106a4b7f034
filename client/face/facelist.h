// CFaceList (dialog 355): the pop-up "Face List" with the strip of faces that cameras with face
// detection have just seen, newest first, and a button (10180) that switches between the wide
// horizontal strip and the tall vertical column. The main window sends it the IVS alarm ids of
// face events (WM_FACE_DETECT_ARRIVED); the strip (CImagePanelOpt) takes them from the queue on a
// 500 ms timer, drains a backlog of more than two ids, fetches and removes the face record, shows
// the picture and deletes the picture file. Dragging by the client area goes through the snapping
// manager. The list shows itself when a face arrives while it is hidden, unless the operator
// closed it. UI thread only.
#pragma once

#include <QImage>
#include <deque>
#include <string>
#include <vector>

#include "client/face/facewindowservices.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinbutton.h"

class CFaceList;
class CWndSnapManager;

inline constexpr UINT IDC_FACE_LIST_LAYOUT = 10180;

// The strip of faces: cells of 110 x 130 in a horizontal row of nine (newest on the right) or a
// vertical column of five 219 x 235 cells (newest on top).
class CImagePanelOpt : public CFaceFeedWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CImagePanelOpt)

    static constexpr int kHorizontal = 0;
    static constexpr int kVertical = 1;

    struct FaceSlot {
        QImage picture;
        std::string path;
        int id = 0;
    };

    explicit CImagePanelOpt(CFaceList& owner);
    ~CImagePanelOpt() override;

    BOOL Create(CWnd* parent);
    void SetMode(int mode);
    int Mode() const { return mode_; }

    // Timer 1: takes the next face from the owner's queue; timer 2: one slide-in step.
    void TakeNext() override;
    void SlideStep() override;

    const std::deque<FaceSlot>& Faces() const { return faces_; }
    int HoverCell() const { return hover_; }
    const std::vector<RECT>& Cells() const { return cells_; }
    // Ids drawn in each cell at the last paint (-1 for an empty cell).
    const std::vector<int>& CellIds() const { return cellIds_; }
    // The whole strip and the part the window shows.
    QImage RenderStrip();
    QImage RenderVisible();
    // The cell under a point of the window's client area as displayed; -1 none.
    int CellAt(POINT point) const;
    // The face drawn in a cell (index into Faces()); -1 for an empty cell.
    int FaceOfCell(int cell) const;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;

private:
    void LayoutCells();
    void AddFace(int id, const std::string& path);
    void RemoveFace(size_t index);
    POINT VisibleOrigin() const;
    SIZE VisibleSize() const;
    int StripSize() const;

    CFaceList& owner_;
    int mode_ = kHorizontal;
    std::deque<FaceSlot> faces_;
    std::vector<RECT> cells_;
    std::vector<int> cellIds_;
    int offset_[2] = {0, 0};
    int hover_ = -1;
};

class CFaceList : public CFaceWindow {
public:
    QEL_DECLARE_RUNTIME_CLASS(CFaceList)

    CFaceList(CWnd* parent, FaceWindowServices services, CWndSnapManager* snap);
    ~CFaceList() override;
    // The match list below this window: the reference of the layout switch, placed below this
    // window when it shows itself.
    void SetMatchList(CWnd* matchList, std::function<void()> placeBelow);
    CImagePanelOpt& Strip() { return strip_; }
    void SwitchLayout();

    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CImagePanelOpt strip_;
    CxSkinButton layoutButton_;
    CWnd* matchList_ = nullptr;
    std::function<void()> placeMatchList_;
    int vertical_ = 0;
};
