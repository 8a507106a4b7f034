// CFaceRecognizeDlg (dialog 350): the combined pop-up "Face Recognition", the earlier form of the
// face list and the match list: a face strip (CImagePanel) on top, the recognition results
// (CItemPanel, drawn by two CMatchItem windows) below, and a bar between them that collapses and
// expands the results. Fed through WM_FACE_RECOGNIZE_ARRIVED, which queues the id for both
// panels; nothing in the client sends it, so the window stays empty unless a sender is added.
// Unlike the newer windows, its panels drain no backlog and keep the picture files while they
// show them (loaded at every paint), deleting them when they drop or forget an entry. UI thread.
#pragma once

#include <QImage>
#include <deque>
#include <string>
#include <vector>

#include "client/face/facescrollbar.h"
#include "client/face/facewindowservices.h"
#include "client/face/snaplist.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/popdlgframe.h"

class CFaceRecognizeDlg;
class CItemPanel;

// The face strip: one horizontal row of 110 x 130 cells sized from its width, at most 20 faces.
class CImagePanel : public CFaceFeedWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CImagePanel)

    explicit CImagePanel(CFaceRecognizeDlg& owner) : owner_(owner) {}
    ~CImagePanel() override;
    BOOL Create(CWnd* parent);
    void TakeNext() override;
    void SlideStep() override;
    const std::deque<std::string>& Paths() const { return paths_; }
    QImage RenderVisible();

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnMouseMove(UINT flags, POINT point) override;

private:
    void LayoutCells();
    int StripWidth() const;
    int VisibleWidth() const;
    int CellAt(POINT point) const;

    CFaceRecognizeDlg& owner_;
    std::deque<std::string> paths_;
    std::vector<RECT> cells_;
    int offset_ = 0;
    int hover_ = -1;
};

// One recognition result of the combined window.
struct MatchItemEntry {
    std::string candidatePath;
    std::string facePath;
    std::string idCode;
    std::string address;
    std::string name;
    std::string deviceName;
    std::string channelName;
    std::string time;
    int sequence = 0;
};

// Draws one entry of the result list: the face from the video, the candidate, the texts.
class CMatchItem : public CSnapItem {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatchItem)

    static constexpr int kHeight = 225;

    explicit CMatchItem(CItemPanel& list) : CSnapItem(2), list_(list) {}
    BOOL Create(CWnd* parent);
    void SetEntry(const MatchItemEntry* entry);
    QImage Render(int width) const override;

protected:
    void OnMouseMove(UINT flags, POINT point) override;
    RECT PictureRect(int picture) const override;

private:
    CItemPanel& list_;
    const MatchItemEntry* entry_ = nullptr;  // the list's
};

// The result list: entries of 225 pixels (45 scroll units), at most 20, newest on top.
class CItemPanel : public CSnapListOver<MatchItemEntry, CMatchItem, CFaceRecognizeDlg> {
public:
    QEL_DECLARE_RUNTIME_CLASS(CItemPanel)

    static constexpr int kPage = 45;

    explicit CItemPanel(CFaceRecognizeDlg& owner);
    ~CItemPanel() override;
    BOOL Create(CWnd* parent);
    void TakeNext() override;

protected:
    void OnMouseMove(UINT flags, POINT point) override;
    void ShowEntry(int slot, int index) override;
};

class CFaceRecognizeDlg : public CFaceWindow {
public:
    QEL_DECLARE_RUNTIME_CLASS(CFaceRecognizeDlg)

    CFaceRecognizeDlg(CWnd* parent, FaceWindowServices services);
    ~CFaceRecognizeDlg() override;

    std::deque<int>& FaceQueue() { return queue_; }
    std::deque<int>& ResultQueue() { return resultQueue_; }
    CImagePanel& Strip() { return strip_; }
    CItemPanel& Results() { return results_; }
    bool IsExpanded() const { return expanded_; }
    RECT BarRect() const;
    void Toggle();
    // The mouse went over a panel: the bar is neither pressed nor hovered.
    void ClearBar();
    QImage RenderBar() const;

    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;

private:
    void RepaintBar();

    std::deque<int> resultQueue_;
    CImagePanel strip_;
    CItemPanel results_;
    bool expanded_ = true;
    bool barHover_ = false;
    bool barPressed_ = false;
};
