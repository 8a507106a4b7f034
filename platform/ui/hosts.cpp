/*
 * Answers the system's calls for message boxes, file and colour choosers, sounds, tray icons,
 * monitors and pop-up menus, either with Qt or from a test's script. A global call such as
 * MessageBox asks Hosts for the current host; that reads a slot held in a function-local static,
 * which gives the installed host if there is one and the Qt host otherwise. Hosts::Set changes
 * only the installed pointer, so a new host serves from the next call on. The Qt dialogs and menus
 * run modally and turn Qt's result back into ids and paths. The scripted hosts record what they
 * were asked and take their replies from the front of queues that the test fills beforehand.
 */
#include "platform/ui/hosts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <map>

#include "base/log/clogger.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"
#include "platform/win/playsound.h"

namespace qel::ui {

namespace {

// An unknown handle falls back to the active window, so a dialog without an owner still gets a
// parent to sit on. The result may be null: when no window of the application is active, or when
// the window is known but has no widget. The dialogs then open without a parent.
QWidget* OwnerWidget(HWND owner)
{
    CWnd* wnd = CWnd::FromHandle(owner);
    return wnd ? wnd->GetWidget() : QApplication::activeWindow();
}

// The buttons of a message-box style, in order; the first is what a scripted host presses by default.
std::vector<int> ButtonsOf(UINT type)
{
    // The style is a number within the masked bits, not a set of flags, so it is compared whole
    // once the icon and default-button bits are gone: MB_YESNO | MB_ICONQUESTION gives Yes and No.
    // Any style not listed gives a lone OK. The list is never empty, which
    // ScriptedMessageBoxHost::Show relies on when it takes the front.
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        default:
            return {IDOK};
    }
}

class QtMessageBoxHost : public IMessageBoxHost {
public:
    int Show(HWND owner, const std::string& text, const std::string& caption, UINT type) override
    {
        QMessageBox box(OwnerWidget(owner));
        box.setWindowTitle(QString::fromStdString(caption));
        box.setText(QString::fromStdString(text));
        switch (type & MB_ICONMASK) {
            case MB_ICONERROR:
                box.setIcon(QMessageBox::Critical);
                break;
            case MB_ICONQUESTION:
                box.setIcon(QMessageBox::Question);
                break;
            case MB_ICONEXCLAMATION:
                box.setIcon(QMessageBox::Warning);
                break;
            case MB_ICONINFORMATION:
                box.setIcon(QMessageBox::Information);
                break;
            default:
                break;
        }
        // This must hold every id that ButtonsOf can return, since at() below throws for a missing
        // one. A new style there may need a new entry here.
        static const std::map<int, QMessageBox::StandardButton> standard = {
            {IDOK, QMessageBox::Ok},       {IDCANCEL, QMessageBox::Cancel}, {IDABORT, QMessageBox::Abort},
            {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}, {IDYES, QMessageBox::Yes},
            {IDNO, QMessageBox::No}};
        std::vector<int> buttons = ButtonsOf(type);
        // Qt arranges the buttons in the platform's order, so the answer is found by the button
        // object and not by its position.
        std::map<QAbstractButton*, int> ids;
        for (size_t i = 0; i < buttons.size(); ++i) {
            QPushButton* b = box.addButton(standard.at(buttons[i]));
            ids[b] = buttons[i];
            // The default is the second button with MB_DEFBUTTON2 and the first otherwise:
            // MB_YESNO | MB_DEFBUTTON2 makes No the default.
            if (i == ((type & MB_DEFBUTTON2) ? 1u : 0u))
                box.setDefaultButton(b);
        }
        // As a modal dialog does, the box takes the mouse from a window that captured it.
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        box.exec();
        auto it = ids.find(box.clickedButton());
        if (it != ids.end())
            return it->second;
        // Reached when the box ended without one of the buttons added above. A lone OK box can
        // only mean OK; for the other styles it counts as a cancel, even where no Cancel button
        // was shown.
        return buttons.size() == 1 ? IDOK : IDCANCEL;
    }
};

// A filter of the desktop's form, "name|patterns|name|patterns||", in Qt's: "name (patterns)" each.
// A name that already shows its patterns in brackets ("Record files (*.*)") is kept as it is.
QString QtFilter(const std::string& filter)
{
    // Skipping empty parts removes the ones that the closing "||" leaves behind.
    QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList out;
    // Names and patterns go in pairs, so a last name without patterns is dropped.
    // "Pictures|*.jpg;*.png||" becomes "Pictures (*.jpg *.png)", as Qt separates patterns by
    // spaces.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the brackets, so for such a name the brackets decide what is
        // listed and the separate patterns part goes unused.
        if (name.endsWith(QLatin1Char(')')) && name.contains(QLatin1Char('(')))
            out << name;
        else
            out << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    // Qt separates the filters of one list by two semicolons.
    return out.join(QStringLiteral(";;"));
}

// The type column of Qt's own file dialog. The program's recordings (".kvr", ".hav") are typed by
// the program, "KVR File" and "HAV File", whatever the desktop's data names those extensions (a
// kind of another program's may have the same one); a file of a kind the desktop has no name for is
// typed by its extension the same way, not "unknown".
class FileTypeNames : public QFileIconProvider {
public:
    // The recording check comes first, so those files are named without asking the MIME database.
    // isDefault() means that the database found no specific type. A recording "run.kvr" gives "KVR
    // File"; folders and files without a suffix keep Qt's own wording.
    QString type(const QFileInfo& info) const override
    {
        if (info.isFile() && !info.suffix().isEmpty() &&
            (IsRecording(info) || QMimeDatabase().mimeTypeForFile(info).isDefault()))
            return info.suffix().toUpper() + QStringLiteral(" File");
        return QFileIconProvider::type(info);
    }

private:
    static bool IsRecording(const QFileInfo& info)
    {
        const QString suffix = info.suffix();
        return suffix.compare(QLatin1String("kvr"), Qt::CaseInsensitive) == 0 ||
               suffix.compare(QLatin1String("hav"), Qt::CaseInsensitive) == 0;
    }
};

// The path with ".extension" added when its file name has no extension of its own.
std::string WithDefaultExtension(const std::string& path, const std::string& extension)
{
    // A dot counts as an extension only after the last separator of either kind. With "kvr",
    // "/a.b/shot" becomes "/a.b/shot.kvr", since its dot belongs to the folder, while "/a/shot.x"
    // stays as it is. A leading dot counts too, so ".shot" is not extended. An empty path or
    // extension changes nothing.
    const size_t name = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (extension.empty() || path.empty() || (dot != std::string::npos && (name == std::string::npos || dot > name)))
        return path;
    return path + "." + extension;
}

// Qt's own file dialog shows each file's size, type and date whole: those columns take the width of
// their text, the name the rest, in a dialog wide enough for all four.
void ShowDetailsWhole(QFileDialog& dialog)
{
    // "treeView", "sidebar" and "splitter" are the object names inside Qt's own dialog. Where such
    // a child does not exist, the lookup gives null and that part of the layout is skipped, so the
    // dialog still opens.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* head = details->header();
        // Left on, this would let the last column take the spare width that is meant for the name
        // in column 0.
        head->setStretchLastSection(false);
        head->setMinimumSectionSize(40);
        for (int column = 0; column < head->count(); ++column)
            head->setSectionResizeMode(column, column == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
    // expandedTo takes the larger value in each direction: a hint of 600 by 500 gives 760 by 500.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(760, 460)));
    // The places beside the files ("Computer", the home folder) whole as well.
    auto* places = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (places != nullptr && splitter != nullptr && splitter->count() == 2) {
        // The widest entry, the frame on both sides and a few pixels to spare.
        const int wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth() + 8;
        const QList<int> sizes = splitter->sizes();
        // The width is taken from the file list, so the sum stays the same: sizes of 100 and 600
        // with 150 wanted become 150 and 550. The max keeps the second size from going negative
        // when both panes together are narrower than wanted.
        if (sizes.size() == 2 && sizes[0] < wanted)
            splitter->setSizes({wanted, std::max(0, sizes[0] + sizes[1] - wanted)});
    }
}

// The dialog run modally; the chosen file, or nothing when it was cancelled.
QString RunFileDialog(QFileDialog& dialog)
{
    // One for the process: the dialog's file model asks it from its own thread, also after exec.
    static FileTypeNames types;
    dialog.setIconProvider(&types);
    ShowDetailsWhole(dialog);
    // An accepted dialog without a file gives the same empty string as a cancelled one, and Answer
    // reports both as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

// Each file or folder method builds its dialog on the stack, runs it through RunFileDialog and
// hands the result to Answer. The string parameter works both ways: it is read for the starting
// place before the dialog runs and written only after a choice. It may be null, in which case the
// choice is reported but its path is not.
class QtFileDialogHost : public IFileDialogHost {
public:
    bool OpenFile(HWND owner, const std::string& title, const std::string& filter, std::string* path) override
    {
        QFileDialog dialog(OwnerWidget(owner), QString::fromStdString(title),
                           QString::fromStdString(path ? *path : std::string()), QtFilter(filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return Answer(RunFileDialog(dialog), path);
    }
    bool SaveFile(HWND owner, const std::string& title, const std::string& filter, std::string* path) override
    {
        QFileDialog dialog(OwnerWidget(owner), QString::fromStdString(title),
                           QString::fromStdString(path ? *path : std::string()), QtFilter(filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Unlike ExistingFile in OpenFile, this mode accepts a name that does not exist yet.
        dialog.setFileMode(QFileDialog::AnyFile);
        return Answer(RunFileDialog(dialog), path);
    }
    bool SaveFile(HWND owner, const std::string& title, const std::string& filter, const std::string& defaultExtension,
                  const FileDialogLabels& labels, std::string* path) override
    {
        // Qt's own dialog, since only it can be relabelled.
        QFileDialog dialog(OwnerWidget(owner), QString::fromStdString(title));
        // Qt wants this option set before the other properties, so it stays ahead of the mode,
        // filter and label calls.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QtFilter(filter));
        // Qt adds this suffix itself to a typed name that has none. The scripted host gets the
        // same effect through WithDefaultExtension.
        dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
        if (path != nullptr && !path->empty())
            dialog.selectFile(QString::fromStdString(*path));
        const std::pair<QFileDialog::DialogLabel, const std::string*> texts[] = {
            {QFileDialog::Accept, &labels.ok},
            {QFileDialog::Reject, &labels.cancel},
            {QFileDialog::FileType, &labels.fileType},
            {QFileDialog::FileName, &labels.fileName},
            {QFileDialog::LookIn, &labels.folder}};
        for (const auto& [label, text] : texts)
            if (!text->empty())
                dialog.setLabelText(label, QString::fromStdString(*text));
        return Answer(RunFileDialog(dialog), path);
    }
    bool BrowseFolder(HWND owner, const std::string& title, std::string* folder) override
    {
        QFileDialog dialog(OwnerWidget(owner), QString::fromStdString(title),
                           QString::fromStdString(folder ? *folder : std::string()));
        dialog.setFileMode(QFileDialog::Directory);
        // Qt honours this option only in Directory mode, which the line above sets.
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        return Answer(RunFileDialog(dialog), folder);
    }
    bool ChooseColor(HWND owner, COLORREF* color) override
    {
        // Qt reports a cancelled colour dialog as an invalid colour. The dialog starts at the
        // caller's colour, or at white when there is none.
        QColor c = QColorDialog::getColor(color ? ToQColor(*color) : QColor(Qt::white), OwnerWidget(owner));
        if (!c.isValid())
            return false;
        if (color)
            *color = FromQColor(c);
        return true;
    }

private:
    // On a cancel the output is left alone, so the caller's variable still holds the starting path
    // it passed in.
    static bool Answer(const QString& chosen, std::string* out)
    {
        if (chosen.isEmpty())
            return false;
        if (out)
            *out = chosen.toStdString();
        return true;
    }
};

// Wave files to the sound device (a silent sink in real time without one).
class DeviceSoundPlayer : public ISoundPlayer {
public:
    bool Play(const std::string& file, bool loop) override { return player_.Play(file, loop); }
    void Stop() override { player_.Stop(); }

private:
    qel::CSoundPlayer player_;
};

// Holds the icons by window and id. The map owns them, and destroying a QSystemTrayIcon takes it
// off the desktop, so Delete needs no more than an erase.
class QtTray : public ITray {
public:
    bool Add(HWND hwnd, UINT id, UINT callbackMessage, const std::string& tip) override
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return false;
        auto icon = std::make_unique<QSystemTrayIcon>();
        icon->setToolTip(QString::fromStdString(tip));
        // The icon is also the context object, so the connection ends with it. The handle, message
        // and id are captured by value because they must outlive this call.
        QObject::connect(icon.get(), &QSystemTrayIcon::activated, icon.get(),
                         [hwnd, callbackMessage, id](QSystemTrayIcon::ActivationReason reason) {
                             // Any reason other than a double click or a context request, a middle
                             // click included, arrives as WM_LBUTTONUP.
                             UINT mouse = reason == QSystemTrayIcon::DoubleClick ? WM_LBUTTONDBLCLK
                                          : reason == QSystemTrayIcon::Context   ? WM_RBUTTONUP
                                                                                 : WM_LBUTTONUP;
                             ::PostMessage(hwnd, callbackMessage, id, static_cast<LPARAM>(mouse));
                         });
        icon->show();
        // Adding the same window and id again replaces the earlier icon and destroys it.
        // ScriptedTray::Add refuses the second one instead.
        icons_[{hwnd, id}] = std::move(icon);
        return true;
    }
    bool Modify(HWND hwnd, UINT id, const std::string& tip) override
    {
        auto it = icons_.find({hwnd, id});
        if (it == icons_.end())
            return false;
        it->second->setToolTip(QString::fromStdString(tip));
        return true;
    }
    bool Delete(HWND hwnd, UINT id) override { return icons_.erase({hwnd, id}) > 0; }

private:
    std::map<std::pair<HWND, UINT>, std::unique_ptr<QSystemTrayIcon>> icons_;
};

class QtScreens : public IScreens {
public:
    // The order is that of QGuiApplication::screens(), the same list NearestMonitor indexes.
    // MonitorFromWindow and GetMonitorInfo depend on the two agreeing.
    std::vector<MonitorInfo> Monitors() override
    {
        std::vector<MonitorInfo> out;
        QScreen* primary = QGuiApplication::primaryScreen();
        for (QScreen* s : QGuiApplication::screens())
            out.push_back(MonitorInfo{FromQRect(s->geometry()), FromQRect(s->availableGeometry()), s == primary});
        return out;
    }
    int NearestMonitor(HWND hwnd) override
    {
        CWnd* wnd = CWnd::FromHandle(hwnd);
        if (wnd == nullptr || wnd->GetWidget() == nullptr)
            return -1;
        QScreen* s = wnd->GetWidget()->screen();
        // indexOf gives -1 for a screen that is not in the list, which is also this interface's
        // value for none.
        return static_cast<int>(QGuiApplication::screens().indexOf(s));
    }
};

// Appends the items to target and calls itself for sub-menus. Separators and sub-menus are dealt
// with first and skip the rest, so only plain commands get an id, a state and a picture.
void AddActions(QMenu* target, const MenuData& data)
{
    for (const MenuItem& item : data.items) {
        if (item.flags & MF_SEPARATOR) {
            target->addSeparator();
            continue;
        }
        QString text = QString::fromStdString(item.text);
        if (item.flags & MF_POPUP) {
            QMenu* sub = target->addMenu(text);
            if (item.subMenu)
                AddActions(sub, *item.subMenu);
            continue;
        }
        QAction* action = target->addAction(text);
        // The command id travels with the action; QtMenuHost::Track reads it back from the chosen
        // one.
        action->setData(item.id);
        action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        // A Qt action shows a check mark only when it is checkable. Unchecked items are left
        // non-checkable.
        if (item.flags & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // An item may carry a picture for each state. A missing or empty image leaves the action
        // without an icon.
        const HBITMAP picture = (item.flags & MF_CHECKED) ? item.checkedBitmap : item.uncheckedBitmap;
        if (std::shared_ptr<QImage> image = CBitmap::ImageOf(picture); image && !image->isNull())
            action->setIcon(QIcon(QPixmap::fromImage(*image)));
    }
}

class QtMenuHost : public IMenuHost {
public:
    UINT Track(const CMenu& menu, POINT screenPoint, CWnd* owner) override
    {
        const MenuData* data = menu.Data();
        if (data == nullptr)
            return 0;
        QMenu popup(owner ? owner->GetWidget() : nullptr);
        AddActions(&popup, *data);
        QAction* chosen = popup.exec(QPoint(screenPoint.x, screenPoint.y));
        // exec returns once the menu has closed, with null when nothing was chosen. The id is read
        // here because the actions belong to popup and go with it. A command with id 0 could not
        // be told from no choice.
        return chosen ? chosen->data().toUInt() : 0;
    }
};

// Get does not check the fallback, so a slot must be built with one. The reference it returns is
// good only while that host stays alive: replacing an installed host through Hosts::Set destroys
// it if the slot was its last owner, so callers fetch the host anew for each call.
template <class I>
struct Slot {
    std::shared_ptr<I> installed;
    std::shared_ptr<I> fallback;
    I& Get() { return installed ? *installed : *fallback; }
};

// As a local static, the slot and its Qt host are made at first use and not during program
// start-up. The slot functions below work the same way.
Slot<IMessageBoxHost>& MessageBoxSlot()
{
    static Slot<IMessageBoxHost> s{nullptr, std::make_shared<QtMessageBoxHost>()};
    return s;
}
Slot<IFileDialogHost>& FileDialogSlot()
{
    static Slot<IFileDialogHost> s{nullptr, std::make_shared<QtFileDialogHost>()};
    return s;
}
Slot<ISoundPlayer>& SoundSlot()
{
    static Slot<ISoundPlayer> s{nullptr, std::make_shared<DeviceSoundPlayer>()};
    return s;
}
Slot<ITray>& TraySlot()
{
    static Slot<ITray> s{nullptr, std::make_shared<QtTray>()};
    return s;
}
Slot<IScreens>& ScreensSlot()
{
    static Slot<IScreens> s{nullptr, std::make_shared<QtScreens>()};
    return s;
}
Slot<IMenuHost>& MenuSlot()
{
    static Slot<IMenuHost> s{nullptr, std::make_shared<QtMenuHost>()};
    return s;
}

// Writes one line per item, depth first, two more spaces for each level. A checked, greyed "Grid"
// with id 5 inside a sub-menu gives "  [x] Grid (5) disabled". A sub-menu's own line shows just
// its text and " >", without mark, id or state.
void MenuLines(const MenuData& data, const std::string& indent, std::vector<std::string>* out)
{
    for (const MenuItem& item : data.items) {
        if (item.flags & MF_SEPARATOR) {
            out->push_back(indent + "-");
            continue;
        }
        std::string mark = (item.flags & MF_CHECKED) ? "[x] " : "[ ] ";
        std::string state = (item.flags & (MF_GRAYED | MF_DISABLED)) ? " disabled" : "";
        if (item.flags & MF_POPUP) {
            out->push_back(indent + item.text + " >");
            if (item.subMenu)
                MenuLines(*item.subMenu, indent + "  ", out);
        } else {
            out->push_back(indent + mark + item.text + " (" + std::to_string(item.id) + ")" + state);
        }
    }
}

// Searches depth first for a command that could be chosen. A sub-menu entry is only searched
// through; its own id does not count as a match.
bool EnabledItem(const MenuData& data, UINT id)
{
    for (const MenuItem& item : data.items) {
        if (item.flags & MF_POPUP) {
            if (item.subMenu && EnabledItem(*item.subMenu, id))
                return true;
        } else if (!(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) && item.id == id) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Adds after whatever target already holds. A null target or a menu without data changes nothing.
void AddMenuItems(QMenu* target, const CMenu& menu)
{
    if (const MenuData* data = menu.Data(); target != nullptr && data != nullptr)
        AddActions(target, *data);
}

IMessageBoxHost& Hosts::MessageBoxes()
{
    return MessageBoxSlot().Get();
}
IFileDialogHost& Hosts::FileDialogs()
{
    return FileDialogSlot().Get();
}
ISoundPlayer& Hosts::Sound()
{
    return SoundSlot().Get();
}
ITray& Hosts::Tray()
{
    return TraySlot().Get();
}
IScreens& Hosts::Screens()
{
    return ScreensSlot().Get();
}
IMenuHost& Hosts::Menus()
{
    return MenuSlot().Get();
}
void Hosts::Set(std::shared_ptr<IMessageBoxHost> host)
{
    MessageBoxSlot().installed = std::move(host);
}
void Hosts::Set(std::shared_ptr<IFileDialogHost> host)
{
    FileDialogSlot().installed = std::move(host);
}
void Hosts::Set(std::shared_ptr<ISoundPlayer> host)
{
    SoundSlot().installed = std::move(host);
}
void Hosts::Set(std::shared_ptr<ITray> host)
{
    TraySlot().installed = std::move(host);
}
void Hosts::Set(std::shared_ptr<IScreens> host)
{
    ScreensSlot().installed = std::move(host);
}
void Hosts::Set(std::shared_ptr<IMenuHost> host)
{
    MenuSlot().installed = std::move(host);
}

// The question is recorded before the answer is picked, so it is kept even when the script has run
// out. A scripted answer is returned as it is, without a check that the style has such a button.
// With none left, MB_YESNO gives IDYES.
int ScriptedMessageBoxHost::Show(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    questions.push_back(Question{owner, text, caption, type});
    if (answers.empty())
        return ButtonsOf(type).front();
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

namespace {

// An empty entry is used up and acts as one cancel: the queue "a", "", "b" gives a choice, a
// cancel and a choice. On false, out keeps its value.
bool NextPath(std::deque<std::string>& paths, std::string* out)
{
    if (paths.empty())
        return false;
    std::string p = paths.front();
    paths.pop_front();
    if (p.empty())
        return false;
    if (out)
        *out = p;
    return true;
}

}  // namespace

bool ScriptedFileDialogHost::OpenFile(HWND, const std::string& title, const std::string&, std::string* path)
{
    titles.push_back(title);
    // Must come before NextPath, which overwrites *path with the scripted answer.
    openedAt.push_back(path != nullptr ? *path : std::string());
    return NextPath(paths, path);
}

bool ScriptedFileDialogHost::SaveFile(HWND, const std::string& title, const std::string&, std::string* path)
{
    titles.push_back(title);
    return NextPath(paths, path);
}

bool ScriptedFileDialogHost::SaveFile(HWND, const std::string& title, const std::string& filter,
                                      const std::string& defaultExtension, const FileDialogLabels& dialogLabels,
                                      std::string* path)
{
    titles.push_back(title);
    labels.push_back(dialogLabels);
    filters.push_back(filter);
    // Taken while *path still holds the caller's suggestion; NextPath replaces it below.
    suggested.push_back(path ? *path : std::string());
    if (!NextPath(paths, path))
        return false;
    // "shot" in the script with the extension "kvr" reaches the caller as "shot.kvr".
    if (path)
        *path = WithDefaultExtension(*path, defaultExtension);
    return true;
}

bool ScriptedFileDialogHost::BrowseFolder(HWND, const std::string& title, std::string* folder)
{
    titles.push_back(title);
    return NextPath(paths, folder);
}

// Colours have no entry that means cancel, as an empty path does; only an empty queue cancels.
bool ScriptedFileDialogHost::ChooseColor(HWND, COLORREF* color)
{
    if (colors.empty())
        return false;
    if (color)
        *color = colors.front();
    colors.pop_front();
    return true;
}

// Reports success for any name without opening the file. Stop clears the current sound, but the
// played list keeps growing as the record of the whole test.
bool ScriptedSoundPlayer::Play(const std::string& file, bool loop)
{
    playing = file;
    looping = loop;
    played.push_back(file);
    return true;
}

void ScriptedSoundPlayer::Stop()
{
    playing.clear();
    looping = false;
}

bool ScriptedTray::Add(HWND hwnd, UINT id, UINT callbackMessage, const std::string& tip)
{
    for (const Icon& icon : icons)
        if (icon.hwnd == hwnd && icon.id == id)
            return false;
    icons.push_back(Icon{hwnd, id, callbackMessage, tip});
    return true;
}

bool ScriptedTray::Modify(HWND hwnd, UINT id, const std::string& tip)
{
    for (Icon& icon : icons)
        if (icon.hwnd == hwnd && icon.id == id) {
            icon.tip = tip;
            return true;
        }
    return false;
}

bool ScriptedTray::Delete(HWND hwnd, UINT id)
{
    for (auto it = icons.begin(); it != icons.end(); ++it)
        if (it->hwnd == hwnd && it->id == id) {
            icons.erase(it);
            return true;
        }
    return false;
}

// Matches by id alone, so icons of different windows that share the id are all clicked. It uses
// SendMessage, where QtTray uses PostMessage.
void ScriptedTray::Click(UINT id, UINT mouseMessage)
{
    for (const Icon& icon : icons)
        if (icon.id == id)
            ::SendMessage(icon.hwnd, icon.callbackMessage, id, static_cast<LPARAM>(mouseMessage));
}

// Picks the monitor that holds the centre of the window and measures no distances. Right and
// bottom edges are exclusive, so a shared edge belongs to one monitor: with two 1920 wide side by
// side, a centre at x = 1920 falls on the second. A centre outside all of them gives the first.
int ScriptedScreens::NearestMonitor(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (wnd == nullptr || monitors.empty())
        return -1;
    RECT r;
    wnd->GetWindowRect(&r);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const RECT& m = monitors[i].monitor;
        if (cx >= m.left && cx < m.right && cy >= m.top && cy < m.bottom)
            return static_cast<int>(i);
    }
    return 0;
}

// The menu is recorded before a choice is looked for, so it shows up in the list even when nothing
// is chosen. A choice that names no enabled item is still used up.
UINT ScriptedMenuHost::Track(const CMenu& menu, POINT, CWnd*)
{
    const MenuData* data = menu.Data();
    if (data == nullptr)
        return 0;
    std::vector<std::string> lines;
    MenuLines(*data, "", &lines);
    shown.push_back(lines);
    if (choices.empty())
        return 0;
    UINT id = choices.front();
    choices.pop_front();
    return EnabledItem(*data, id) ? id : 0;
}

}  // namespace qel::ui

using qel::ui::Hosts;

int MessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    return Hosts::MessageBoxes().Show(owner, text ? text : "", caption ? caption : "Error", type);
}

// Of the flags only SND_PURGE and SND_LOOP have an effect here. SND_PURGE stops the sound even
// when a file is named.
BOOL PlaySound(const char* file, void*, DWORD flags)
{
    if (file == nullptr || (flags & SND_PURGE)) {
        Hosts::Sound().Stop();
        return TRUE;
    }
    return Hosts::Sound().Play(file, (flags & SND_LOOP) != 0) ? TRUE : FALSE;
}

BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data)
{
    if (data == nullptr)
        return FALSE;
    // The tip may fill its whole array without a closing zero, so the length is bounded by the
    // array's size.
    std::string tip(data->szTip, strnlen(data->szTip, sizeof data->szTip));
    switch (message) {
        case NIM_ADD:
            return Hosts::Tray().Add(data->hWnd, data->uID, data->uCallbackMessage, tip) ? TRUE : FALSE;
        case NIM_MODIFY:
            return Hosts::Tray().Modify(data->hWnd, data->uID, tip) ? TRUE : FALSE;
        case NIM_DELETE:
            return Hosts::Tray().Delete(data->hWnd, data->uID) ? TRUE : FALSE;
        default:
            return FALSE;
    }
}

// A monitor found for the window wins whatever the flags say. Otherwise MONITOR_DEFAULTTONULL
// gives 0 and any other flag the primary monitor, or the first when none is marked primary.
// Handles are the index plus one, which leaves 0 free to mean none.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags)
{
    int index = Hosts::Screens().NearestMonitor(hwnd);
    if (index >= 0)
        return static_cast<HMONITOR>(index + 1);
    if (flags == MONITOR_DEFAULTTONULL)
        return 0;
    std::vector<qel::ui::MonitorInfo> monitors = Hosts::Screens().Monitors();
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary)
            return static_cast<HMONITOR>(i + 1);
    return monitors.empty() ? 0 : 1;
}

// With two monitors the handles 1 and 2 are valid and 3 fails. Zero has to be refused before the
// subtraction below, which would wrap around. The list is fetched anew, so a handle means a
// position in the current list and may name another monitor after screens change.
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info)
{
    std::vector<qel::ui::MonitorInfo> monitors = Hosts::Screens().Monitors();
    if (info == nullptr || monitor == 0 || monitor > monitors.size())
        return FALSE;
    const qel::ui::MonitorInfo& m = monitors[monitor - 1];
    info->rcMonitor = m.monitor;
    info->rcWork = m.work;
    info->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
