/*
 * Lays out dialogs from a table of templates keyed by id, runs them modally or modeless, and moves
 * data between controls and members. DoModal and Create both go through Build, which makes the
 * widget, then the controls, then calls OnInitDialog; that order lets the first UpdateData(FALSE)
 * find the controls. Escape, Enter and the close box become WM_COMMAND messages, which OnCommand
 * turns into OnOK or OnCancel, and these finish in EndDialog. The template map and the list of
 * running modal dialogs are shared without a lock, so they belong to the UI thread.
 */
#include "platform/ui/cdialog.h"

#include <QDialog>
#include <QKeyEvent>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/ui/cdc.h"
#include "platform/ui/controls.h"
#include "platform/ui/datetimectrl.h"
#include "platform/ui/qthost.h"

namespace {

std::map<UINT, DialogTemplate>& Templates()
{
    // Built on the first call, so templates can be registered from static initialisers in other
    // source files whatever their order.
    static std::map<UINT, DialogTemplate> templates;
    return templates;
}

// MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    // The product is taken in 64 bits so that it can't overflow before the division. With c = 4, a
    // product of 42 gives (42 + 2) / 4 = 11 and -42 gives -11. c must be positive.
    long long p = static_cast<long long>(a) * b;
    long long half = c / 2;
    return static_cast<int>(p >= 0 ? (p + half) / c : -((-p + half) / c));
}

constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

bool ClassIs(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// The dialogs whose modal loop runs, outermost first (UI thread).
std::vector<CDialog*>& ModalDialogs()
{
    static std::vector<CDialog*> dialogs;
    return dialogs;
}

}  // namespace

void RegisterDialogTemplate(const DialogTemplate& dialogTemplate)
{
    // An existing entry is assigned in place and map nodes do not move, so a pointer from
    // FindDialogTemplate survives later registrations, though its contents change when the same id
    // is registered again.
    Templates()[dialogTemplate.id] = dialogTemplate;
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : &it->second;
}

void MapDialogUnits(RECT* rect)
{
    if (rect == nullptr)
        return;
    // The edges are rounded one by one, so a width can differ by a pixel from the same width
    // mapped alone: left 1 and right 2 become 2 and 3, one pixel wide, while a width of 1 from 0
    // becomes 2.
    rect->left = MulDiv(rect->left, kBaseUnitX, 4);
    rect->right = MulDiv(rect->right, kBaseUnitX, 4);
    rect->top = MulDiv(rect->top, kBaseUnitY, 8);
    rect->bottom = MulDiv(rect->bottom, kBaseUnitY, 8);
}

CWnd* CreateTemplateControl(const DialogItemTemplate& item, CWnd* parent)
{
    RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
    MapDialogUnits(&r);
    DWORD style = item.style | WS_CHILD;
    const char* text = item.text.c_str();
    std::unique_ptr<CWnd> wnd;
    BOOL ok = FALSE;
    if (ClassIs(item.win32Class, "Button")) {
        auto c = std::make_unique<CButton>();
        ok = c->Create(text, style, r, parent, item.id);
        wnd = std::move(c);
    } else if (ClassIs(item.win32Class, "Static")) {
        auto c = std::make_unique<CStatic>();
        ok = c->Create(text, style, r, parent, item.id);
        wnd = std::move(c);
    } else if (ClassIs(item.win32Class, "Edit")) {
        auto c = std::make_unique<CEdit>();
        ok = c->Create(style, r, parent, item.id);
        // CEdit::Create takes no text, so it is set once the window exists.
        if (ok)
            c->SetWindowText(item.text);
        wnd = std::move(c);
    } else if (ClassIs(item.win32Class, "ComboBox")) {
        auto c = std::make_unique<CComboBox>();
        ok = c->Create(style, r, parent, item.id);
        wnd = std::move(c);
    } else if (ClassIs(item.win32Class, "ListBox")) {
        auto c = std::make_unique<CListBox>();
        ok = c->Create(style, r, parent, item.id);
        wnd = std::move(c);
    } else if (ClassIs(item.win32Class, "SysListView32")) {
        auto c = std::make_unique<CListCtrl>();
        ok = c->Create(style, r, parent, item.id);
        wnd = std::move(c);
    } else if (ClassIs(item.win32Class, "SysTreeView32")) {
        auto c = std::make_unique<CTreeCtrl>();
        ok = c->Create(style, r, parent, item.id);
        wnd = std::move(c);
    } else if (ClassIs(item.win32Class, "SysTabControl32")) {
        auto c = std::make_unique<CTabCtrl>();
        ok = c->Create(style, r, parent, item.id);
        wnd = std::move(c);
    } else if (ClassIs(item.win32Class, "msctls_progress32")) {
        auto c = std::make_unique<CProgressCtrl>();
        ok = c->Create(style, r, parent, item.id);
        wnd = std::move(c);
    } else if (ClassIs(item.win32Class, "SysDateTimePick32")) {
        auto c = std::make_unique<CDateTimeCtrl>();
        ok = c->Create(style, r, parent, item.id);
        wnd = std::move(c);
    } else {
        wnd = std::make_unique<CWnd>();
        ok = wnd->Create(item.win32Class.c_str(), text, style, r, parent, item.id);
    }
    if (!ok)
        return nullptr;
    // A dialog keeps its controls in controls_ until it is destroyed, so callers must not delete
    // the returned pointer. The raw pointer is taken before the move empties wnd.
    auto* dialog = dynamic_cast<CDialog*>(parent);
    CWnd* raw = wnd.get();
    if (dialog != nullptr)
        dialog->controls_.push_back(std::move(wnd));
    else
        wnd.release();  // owned by nobody but the parent window; freed with the process
    return raw;
}

// Leaves the modal list first, so that EndModalDialogsInside cannot reach a dialog that is being
// destroyed. The control objects are freed last, after the dialog's window is gone.
CDialog::~CDialog()
{
    std::erase(ModalDialogs(), this);
    if (m_hWnd != 0)
        DestroyWindow();
    ReleaseWidget();
    controls_.clear();
}

QWidget* CDialog::CreateWidget(QWidget* parent, DWORD style)
{
    auto* dialog = new qel::ui::QelHost<QDialog>(this, parent);
    // WS_CAPTION is made of two bits, so the whole mask is compared: a style with just one of
    // them, such as a plain border, still gives a frameless dialog.
    Qt::WindowFlags flags = (style & WS_CHILD)                   ? Qt::Widget
                            : (style & WS_CAPTION) == WS_CAPTION ? Qt::Dialog
                                                                 : (Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setWindowFlags(flags);
    dialog->setAutoFillBackground(true);
    return dialog;
}

bool CDialog::Build(UINT templateId, CWnd* parent, bool modal)
{
    const DialogTemplate* t = FindDialogTemplate(templateId);
    // A dialog that already has a window is refused too, so DoModal also returns -1 in that case.
    if (t == nullptr || m_hWnd != 0)
        return false;
    templateId_ = templateId;
    parent_ = parent;
    RECT size{0, 0, t->cx, t->cy};
    MapDialogUnits(&size);
    // Visibility is held back so that nothing shows before OnInitDialog has filled the controls;
    // Create shows the window afterwards and exec does so for a modal dialog. A modal dialog also
    // loses WS_CHILD, as it has to be a window of its own.
    DWORD style = t->style & ~WS_VISIBLE;
    if (modal)
        style &= ~WS_CHILD;
    QWidget* parentWidget = parent ? parent->GetWidget() : nullptr;
    QWidget* w = CreateWidget(parentWidget, style);
    ownsWidget_ = true;
    AttachWidget(w, parent, templateId, style, "#32770");
    w->setFont(DefaultDialogFont());
    w->resize(size.right, size.bottom);
    w->setWindowTitle(QString::fromStdString(t->caption));
    w->setProperty("qelText", QString::fromStdString(t->caption));
    for (const DialogItemTemplate& item : t->items)
        CreateTemplateControl(item, this);
    if (!(style & WS_CHILD))
        CenterWindow(parent);
    // OnInitDialog must stay first in this condition, since child dialogs need the call as well.
    // An override that has set the focus itself returns FALSE to keep it.
    if (OnInitDialog() && !(style & WS_CHILD)) {
        // The first tab stop gets the focus, as the system's dialogs do.
        QWidget* first = w->nextInFocusChain();
        if (first != nullptr && first != w && w->isAncestorOf(first))
            first->setFocus(Qt::TabFocusReason);
    }
    return true;
}

intptr_t CDialog::DoModal()
{
    // IDCANCEL stands unless EndDialog stores something else. modalRunning_ is set before Build so
    // that an EndDialog called from OnInitDialog sets endRequested_; exec is then skipped, because
    // it would open the dialog regardless of an earlier done().
    result_ = IDCANCEL;
    endRequested_ = false;
    modalRunning_ = true;
    if (!Build(templateId_, parent_, true)) {
        modalRunning_ = false;
        return -1;
    }
    auto* dialog = qobject_cast<QDialog*>(GetWidget());
    ModalDialogs().push_back(this);
    // Showing a modal dialog cancels a mouse capture, as the system's cancel-mode does: a window
    // that captured the mouse on a press and opens a box before the release would otherwise keep
    // every click from the box.
    CWnd::ReleaseCapture();
    if (!endRequested_)
        dialog->exec();
    std::erase(ModalDialogs(), this);
    modalRunning_ = false;
    // Copied before the window goes, so an EndDialog during the teardown can't change what is
    // returned. Build refuses a dialog that has a window, so running this object again depends on
    // the destruction here.
    int result = result_;
    DestroyWindow();
    endRequested_ = false;
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (t == nullptr || !Build(templateId, parent, false))
        return FALSE;
    if (t->style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

int CDialog::EndModalDialogsInside(const CDialog* outer, int result)
{
    std::vector<CDialog*>& running = ModalDialogs();
    auto first = std::find(running.begin(), running.end(), outer);
    first = first == running.end() ? running.begin() : first + 1;
    // Works on a copy, since ending a dialog can run handlers that change the list. With A, B and
    // C running and outer = A, C is ended and then B, and 2 is returned; if outer is not in the
    // list, all three are ended.
    const std::vector<CDialog*> inner(first, running.end());
    for (auto it = inner.rbegin(); it != inner.rend(); ++it)
        (*it)->EndDialog(result);
    return static_cast<int>(inner.size());
}

// For a modal dialog this ends the loop, and DoModal then destroys the window. A modeless dialog
// is just hidden: its window and controls live on until they are destroyed elsewhere.
void CDialog::EndDialog(int result)
{
    result_ = result;
    auto* dialog = qobject_cast<QDialog*>(GetWidget());
    if (modalRunning_) {
        endRequested_ = true;
        if (dialog != nullptr)
            dialog->done(result);
    } else if (dialog != nullptr) {
        dialog->hide();
    }
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed exchange keeps the dialog open. OnCancel does no exchange, so the members keep
    // their values.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnClose()
{
    // The close box is the Cancel button of a dialog.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
    // The low word carries the control id and the high word the notification code. FALSE tells the
    // caller that the command was not handled here.
    UINT id = LOWORD(wParam);
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

void CDialog::OnKeyDown(UINT key, UINT, UINT)
{
    // Escape is Cancel; Enter presses the default button (or OK).
    if (key == VK_ESCAPE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    if (key == VK_RETURN) {
        // A disabled default button swallows Enter: nothing is sent and the key goes no further.
        // Without a control of that id the command is still sent, with a zero window handle.
        UINT id = GetDefID();
        CWnd* button = GetDlgItem(static_cast<int>(id));
        if (button == nullptr || button->IsWindowEnabled())
            SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), button ? static_cast<LPARAM>(button->m_hWnd) : 0);
        return;
    }
    Default();
}

// The first match in child order wins. The button type is a number in the low bits, not a flag, so
// it is masked and compared whole: BS_AUTOCHECKBOX (3) also contains the bit of BS_DEFPUSHBUTTON
// (1).
UINT CDialog::GetDefID() const
{
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT))
        if (child->GetWin32ClassName() == "Button" && (child->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return static_cast<UINT>(child->GetDlgCtrlID());
    return IDOK;
}

BOOL CDialog::UpdateData(BOOL save)
{
    // A failure sets a flag and does not stop the exchange, so after FALSE some members may
    // already hold new values.
    CDataExchange dx(this, save);
    DoDataExchange(&dx);
    return dx.failed ? FALSE : TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void DDX_Text(CDataExchange* dx, int id, std::string& value)
{
    CWnd* item = dx->m_pDlgWnd->GetDlgItem(id);
    // Remembered for a DDV_MaxChars that follows; the int overload does not set it, so that check
    // belongs right after a string exchange.
    dx->lastControlId = id;
    if (item == nullptr)
        return;
    if (dx->m_bSaveAndValidate)
        value = item->GetWindowText();
    else
        item->SetWindowText(value);
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    CWnd* item = dx->m_pDlgWnd->GetDlgItem(id);
    if (item == nullptr)
        return;
    if (!dx->m_bSaveAndValidate) {
        item->SetWindowText(std::to_string(value));
        return;
    }
    std::string text = item->GetWindowText();
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "12a" stops at the a and fails, and an empty text is tested
    // apart because strtol would give 0 for it. On failure value keeps its old content.
    if (text.empty() || end == nullptr || *end != '\0')
        dx->failed = true;
    else
        value = static_cast<int>(v);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    auto* button = dynamic_cast<CButton*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (button == nullptr)
        return;
    if (dx->m_bSaveAndValidate)
        value = button->GetCheck();
    else
        button->SetCheck(value);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& wnd)
{
    // DoDataExchange runs again for each UpdateData, so a wnd that is already attached is left
    // alone.
    if (wnd.m_hWnd == 0)
        wnd.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
}

void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars)
{
    if (!dx->m_bSaveAndValidate) {
        if (auto* edit = dynamic_cast<CEdit*>(dx->m_pDlgWnd->GetDlgItem(dx->lastControlId)))
            edit->LimitText(maxChars);
    } else {
        // Characters, not bytes.
        int count = 0;
        // Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx). For an e with an
        // acute accent, 0xC3 counts and 0xA9 does not, which makes one character.
        for (unsigned char c : value)
            count += (c & 0xC0) != 0x80;
        if (count > maxChars)
            dx->failed = true;
    }
}
