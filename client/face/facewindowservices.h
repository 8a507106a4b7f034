// What the face windows reach outside themselves: the data store with the face records, the
// language, the pictures on disk, the cursor and the monitor's work area. The defaults serve the
// running client; tests hand in their own. UI thread.
#pragma once

#include <QImage>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "client/shell/clientcontext.h"
#include "platform/ui/wintypes.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/windowcodes.h"

class CDataCenter;
class ClientContext;
class CWndSnapManager;

// The main window sends the face windows WM_FACE_DETECT_ARRIVED and WM_FACE_MATCH_ARRIVED (wParam the
// IVS alarm id, lParam the alarm type).

inline constexpr UINT IDD_FACE_RECOGNIZE_DLG = 350;
inline constexpr UINT IDD_FACE_LIST_DLG = 355;
inline constexpr UINT IDD_MATCH_LIST_DLG = 356;
inline constexpr int IDB_COLLAPSE_BAR = 353;
inline constexpr int IDB_FACE_PLACEHOLDER = 354;

struct FaceWindowServices {
    // The client context the defaults come from (the store, the language, the program folder);
    // without one there is no store, texts stay untranslated and no resource picture is found.
    const ClientContext* context = nullptr;
    std::function<CDataCenter*()> store;
    Translator translate;
    // The picture of a file; a null image when it is missing or cannot be read.
    std::function<QImage(const std::string&)> loadPicture;
    // The placeholder face (bitmap 354).
    std::function<QImage()> placeholder;
    // The collapse bar's pieces (bitmap 353).
    std::function<QImage()> collapseBar;
    // The cursor in screen coordinates.
    std::function<POINT()> cursorPos;
    // The work area of the monitor that holds the window.
    std::function<RECT(HWND)> workArea;
    std::function<void(const std::string&)> deleteFile;
};

// Every member that is empty in services gets its default.
void FillFaceWindowServices(FaceWindowServices* services);
// A face window's dialog template: a pop-up of cx x cy dialog units.
void RegisterFaceWindowTemplate(UINT id, int cx, int cy);

namespace facewindows {

// The face windows' colours: the light blue of an empty cell or list, the dark blue behind a face
// or a result, and a result under the mouse.
inline constexpr QRgb kLightBack = qRgb(150, 199, 239);
inline constexpr QRgb kDarkBack = qRgb(57, 76, 108);
inline constexpr QRgb kHoverBack = qRgb(70, 94, 134);

// Whether a point lies in a rectangle (its right and bottom edges outside it).
inline bool Inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
// Whether the cursor is over the window's client area and passes test there (client coordinates);
// false for a window not made or services without a cursor.
bool CursorIn(const CWnd& wnd, const FaceWindowServices& services, const std::function<bool(POINT)>& test);
// The index of the cell that holds the point; -1 none.
int CellIndex(const std::vector<RECT>& cells, POINT p);
// A wheel turn over a face window handed to its list when the point (screen coordinates) is over
// it.
void ForwardWheel(CWnd& list, short delta, POINT point);
// A face window's part painted: its picture as rendered, at the client area's top left.
void PaintImage(CWnd& wnd, const QImage& image);
// Room for a new item: a list of max items or more drops its trim oldest, each handed to drop first.
template <class List, class Drop>
void TrimOldest(List& list, size_t max, int trim, Drop drop)
{
    if (list.size() < max)
        return;
    for (int i = 0; i < trim && !list.empty(); ++i) {
        drop(list.front());
        list.pop_front();
    }
}
// Each "%s" of a translated format takes the next value (two at the most); other text is kept as
// it stands.
std::string Join(const std::string& format, const std::string& a, const std::string& b);

}  // namespace facewindows

// A face window's strip or list, fed by two timers: the take timer brings the next waiting face or
// result in, the slide timer moves the slide-in on by a step.
class CFaceFeedWnd : public CWnd {
public:
    static constexpr UINT_PTR kTakeTimer = 1;
    static constexpr UINT_PTR kSlideTimer = 2;

    // The next waiting face or result taken in (nothing while sliding).
    virtual void TakeNext() = 0;
    // One step of the slide-in.
    virtual void SlideStep() = 0;
    bool IsSliding() const { return sliding_; }

protected:
    void OnTimer(UINT_PTR id) override;
    // The strip made as a child of the parent (a window of that class) with its take timer
    // running every takeMs.
    BOOL CreateStrip(const char* windowClass, CWnd* parent, UINT takeMs);
    // The next id off the queue; false while sliding or when none waits.
    bool PopNext(std::deque<int>& queue, int* id);

    bool sliding_ = false;
};

// A face window: a pop-up frame with a close button over the face windows' services (the empty
// ones get their defaults), its title translated and its dialog template of cx x cy units
// registered, with the queue of the ids the main window sends it. With a snapping manager, a drag
// by the client area goes through it. Closed by the operator, it remembers that until ResetClosed.
class CFaceWindow : public CPopDlgFrame {
public:
    std::deque<int>& Queue() { return queue_; }
    FaceWindowServices& Services() { return services_; }
    // A new login: the window may show itself again.
    void ResetClosed() { closed_ = false; }
    void CloseFrame() override;

protected:
    CFaceWindow(UINT templateId, int cx, int cy, const std::string& title, CWnd* parent, FaceWindowServices services,
                CWndSnapManager* snap);
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    // The frame made, the window dragged by the snapping manager only.
    void InitFrame();
    // The window's own part (its strip or list) shown inside the frame's border.
    void ShowBody(CWnd& body);

    FaceWindowServices services_;
    CWndSnapManager* snap_;
    std::deque<int> queue_;
    bool closed_ = false;
};
