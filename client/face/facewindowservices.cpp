#include "client/face/facewindowservices.h"

#include <QPainter>
#include <QString>
#include <filesystem>

#include "client/face/wndsnapmanager.h"
#include "client/shell/clientcontext.h"
#include "client/shell/logicmodules.h"
#include "client/shell/uihelpers.h"
#include "logic/core/logicmdl.h"
#include "platform/ui/cdc.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/gdi.h"
#include "platform/ui/sysinfo.h"
#include "ui/toolkit/skincommon.h"

namespace {

QImage ResourcePicture(const ClientContext* context, int id)
{
    CBitmap bitmap;
    if (!LoadBitmapResource(context != nullptr ? context->RootPath() : std::string(), id, &bitmap))
        return {};
    std::shared_ptr<QImage> image = CBitmap::ImageOf(bitmap.m_hObject);
    return image ? image->copy() : QImage();
}

}  // namespace

void CFaceFeedWnd::OnTimer(UINT_PTR id)
{
    if (id == kTakeTimer)
        TakeNext();
    else if (id == kSlideTimer)
        SlideStep();
    else
        CWnd::OnTimer(id);
}

int facewindows::CellIndex(const std::vector<RECT>& cells, POINT p)
{
    for (size_t i = 0; i < cells.size(); ++i)
        if (Inside(cells[i], p))
            return static_cast<int>(i);
    return -1;
}

void facewindows::ForwardWheel(CWnd& list, short delta, POINT point)
{
    RECT r{};
    list.GetClientRect(&r);
    list.ClientToScreen(&r);
    if (Inside(r, point))
        list.PostMessage(WM_MOUSEWHEEL, MAKEWPARAM(4, static_cast<uint16_t>(-delta)), MAKELPARAM(point.x, point.y));
}

void facewindows::PaintImage(CWnd& wnd, const QImage& image)
{
    CPaintDC dc(&wnd);
    if (QPainter* painter = dc.Painter())
        painter->drawImage(0, 0, image);
}

BOOL CFaceFeedWnd::CreateStrip(const char* windowClass, CWnd* parent, UINT takeMs)
{
    if (!CWnd::Create(windowClass, "CItemPanel", WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP, RECT{}, parent, 0))
        return FALSE;
    SetTimer(kTakeTimer, takeMs);
    return TRUE;
}

bool CFaceFeedWnd::PopNext(std::deque<int>& queue, int* id)
{
    if (sliding_ || queue.empty())
        return false;
    *id = queue.front();
    queue.pop_front();
    return true;
}

bool facewindows::CursorIn(const CWnd& wnd, const FaceWindowServices& services, const std::function<bool(POINT)>& test)
{
    if (wnd.GetSafeHwnd() == 0 || !services.cursorPos)
        return false;
    POINT p = services.cursorPos();
    wnd.ScreenToClient(&p);
    RECT client{};
    wnd.GetClientRect(&client);
    return Inside(client, p) && test(p);
}

void FillFaceWindowServices(FaceWindowServices* s)
{
    const ClientContext* context = s->context;
    if (!s->store) {
        s->store = [context]() -> CDataCenter* {
            CLogicMdl* logic = context != nullptr ? context->LogicModules().GetCurrentLogicMdl() : nullptr;
            return logic != nullptr ? logic->GetDataCenter() : nullptr;
        };
    }
    if (!s->translate)
        s->translate = Translator(context);
    if (!s->loadPicture) {
        s->loadPicture = [](const std::string& path) {
            QImage image;
            if (!path.empty())
                image.load(QString::fromStdString(path));
            return image;
        };
    }
    if (!s->placeholder) {
        s->placeholder = [context] {
            QImage image = ResourcePicture(context, IDB_FACE_PLACEHOLDER);
            if (image.isNull()) {
                image = QImage(110, 130, QImage::Format_RGB32);
                image.fill(QColor(96, 110, 130));
            }
            return image;
        };
    }
    if (!s->collapseBar)
        s->collapseBar = [context] { return ResourcePicture(context, IDB_COLLAPSE_BAR); };
    if (!s->cursorPos) {
        s->cursorPos = [] {
            POINT p{-100000, -100000};
            GetCursorPos(&p);
            return p;
        };
    }
    if (!s->workArea) {
        s->workArea = [](HWND hwnd) {
            RECT r{};
            if (GetWindowMonitorWorkArea(hwnd, &r) != 0)
                r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            return r;
        };
    }
    if (!s->deleteFile) {
        s->deleteFile = [](const std::string& path) {
            std::error_code error;
            if (!path.empty())
                std::filesystem::remove(path, error);
        };
    }
}

void RegisterFaceWindowTemplate(UINT id, int cx, int cy)
{
    RegisterDialogTemplate(id, cx, cy, WS_POPUP | DS_SETFONT, {});
}

CFaceWindow::CFaceWindow(UINT templateId, int cx, int cy, const std::string& title, CWnd* parent,
                         FaceWindowServices services, CWndSnapManager* snap)
    : CPopDlgFrame("", templateId, parent, kFrameCloseButton, false), services_(std::move(services)), snap_(snap)
{
    FillFaceWindowServices(&services_);
    title_ = services_.translate(title);
    RegisterFaceWindowTemplate(templateId, cx, cy);
}

void CFaceWindow::InitFrame()
{
    CPopDlgFrame::OnInitDialog();
    SetDragEnabled(false);  // the snapping manager drags the window
}

void CFaceWindow::ShowBody(CWnd& body)
{
    RECT client{};
    GetClientRect(&client);
    body.MoveWindow(10, 30, client.right - 20, client.bottom - 55);
    body.ShowWindow(SW_SHOW);
}

void CFaceWindow::CloseFrame()
{
    closed_ = true;
    CPopDlgFrame::CloseFrame();
}

void CFaceWindow::OnLButtonDown(UINT flags, POINT point)
{
    if (snap_ != nullptr)
        snap_->BeginDrag(this, point);
    CPopDlgFrame::OnLButtonDown(flags, point);
}

void CFaceWindow::OnMouseMove(UINT flags, POINT point)
{
    if (snap_ != nullptr && snap_->DraggedWindow() == this)
        snap_->DragTo(point);
    CPopDlgFrame::OnMouseMove(flags, point);
}

void CFaceWindow::OnLButtonUp(UINT flags, POINT point)
{
    if (snap_ != nullptr && snap_->DraggedWindow() == this)
        snap_->EndDrag();
    CPopDlgFrame::OnLButtonUp(flags, point);
}

std::string facewindows::Join(const std::string& format, const std::string& a, const std::string& b)
{
    std::string out;
    int used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && used < 2) {
            out += used++ == 0 ? a : b;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}
