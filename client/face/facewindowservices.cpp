#include "client/face/facewindowservices.h"

#include <QString>
#include <filesystem>

#include "client/face/wndsnapmanager.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/uihelpers.h"
#include "logic/core/logicmdl.h"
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

void FillFaceWindowServices(FaceWindowServices* s)
{
    const ClientContext* context = s->context;
    if (!s->store) {
        s->store = [context]() -> CDataCenter* {
            CLogicMdl* logic = context != nullptr ? context->Config().GetCurrentLogicMdl() : nullptr;
            return logic != nullptr ? logic->GetDataCenter() : nullptr;
        };
    }
    if (!s->translate)
        s->translate = [context](const std::string& text) { return context != nullptr ? context->Tr(text) : text; };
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

FaceWindowServices DefaultFaceWindowServices(const ClientContext& context)
{
    FaceWindowServices s;
    s.context = &context;
    FillFaceWindowServices(&s);
    return s;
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
