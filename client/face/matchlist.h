// CMatchList (dialog 356): the pop-up "Face Match List" with the face-recognition results, newest
// on top: the face from the video, the three best candidates with their similarity, candidate 1's
// name, ID code and sex, the device, channel and time. The main window sends it the IVS alarm ids
// of matched faces (WM_FACE_MATCH_ARRIVED); the list (CItemPanelOpt) takes them on a one-second
// timer, drains a backlog of more than five, fetches and removes the recognition record and shows
// the entry through two reusable item windows (CMatchItemOpt). Every picture file of a result is
// deleted once it is shown (candidates 4 and 5, which no entry shows, at once) or dropped. UI
// thread only.
#pragma once

#include <array>
#include <deque>
#include <string>

#include "client/face/facerecords.h"
#include "client/face/facescrollbar.h"
#include "client/face/facewindowservices.h"
#include "client/face/snaplist.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/popdlgframe.h"

class CItemPanelOpt;
class CMatchList;
class CWndSnapManager;

// The captions and texts of a result as its item draws them (translated).
struct MatchItemTexts {
    std::array<std::string, 4> captions;  // face, candidates 1 to 3
    std::array<std::string, 8> lines;     // the information column, top to bottom
};
MatchItemTexts MatchEntryTexts(const FaceMatchEntry& entry, const FaceWindowServices& services);
// A picture's caption in its box (bold; smaller or on two lines when it is too wide).
void DrawCaption(class QPainter& painter, const class QString& caption, const class QRect& box);

// One window that draws a result: four pictures and the information column.
class CMatchItemOpt : public CSnapItem {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatchItemOpt)

    static constexpr int kHeight = 200;

    explicit CMatchItemOpt(CItemPanelOpt& list) : CSnapItem(4), list_(list) {}
    BOOL Create(CWnd* parent, const RECT& rect);
    // Copies the entry it draws.
    void SetEntry(const FaceMatchEntry& entry);
    const FaceMatchEntry& Entry() const { return entry_; }
    QImage Render(int width) const override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
    RECT PictureRect(int picture) const override;

private:
    CItemPanelOpt& list_;
    FaceMatchEntry entry_;
};

// The scrolling list of results: at most 20 entries of 200 pixels (40 scroll units of 5 pixels).
class CItemPanelOpt : public CSnapListOver<FaceMatchEntry, CMatchItemOpt, CMatchList> {
public:
    QEL_DECLARE_RUNTIME_CLASS(CItemPanelOpt)

    static constexpr int kPage = 40;
    static constexpr int kWheelStep = 10;

    explicit CItemPanelOpt(CMatchList& owner);
    ~CItemPanelOpt() override;
    BOOL Create(CWnd* parent);

    void TakeNext() override;
    // Removes the entry with that sequence number (none: nothing), scrolls to the top.
    void RemoveEntry(int sequence);

protected:
    void ShowEntry(int slot, int index) override;

private:
    FaceMatchEntry& AddEntry();
    void DeleteFiles(const FaceMatchEntry& entry);
};

class CMatchList : public CFaceWindow {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatchList)

    CMatchList(CWnd* parent, FaceWindowServices services, CWndSnapManager* snap);
    ~CMatchList() override;
    void SetFaceList(CWnd* faceList) { faceList_ = faceList; }
    // To the left edge and the bottom edge of the face list's client area, keeping the size.
    void PlaceBelowFaceList();
    CItemPanelOpt& List() { return list_; }

    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;

private:
    CItemPanelOpt list_;
    CWnd* faceList_ = nullptr;
};
