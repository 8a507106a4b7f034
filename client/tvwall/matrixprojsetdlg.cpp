/*
 * Runs the TV-wall configuration sheet: three pages on one tab control, and the transfer of two
 * XML documents to and from a folder. The project page exists from the constructor on, while the
 * task and alarm-link pages come from the maker table and stay null when they are not made, so
 * calls to those two are guarded. Logic events go to the task page first, then to the alarm-link
 * page. The documents are fetched through the services for each export or import and not held
 * here. An import that succeeds is followed by a reload of the pages.
 */
#include "client/tvwall/matrixprojsetdlg.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "base/log/clogger.h"
#include "client/monitor/monitorpageservices.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/documents/xmltvwallschemeparser.h"
#include "platform/ui/hosts.h"

namespace {

constexpr int kFirstTextSize = 1 << 20;
constexpr int kLastTextSize = 1 << 28;

// A document printed whole: the buffer grows until the text fits (up to 256 MiB).
template <typename Document>
bool PrintWhole(Document& document, std::vector<char>* text)
{
    // Five tries at most: 1, 4, 16, 64 and 256 MiB.
    for (int size = kFirstTextSize; size <= kLastTextSize; size *= 4) {
        text->assign(static_cast<size_t>(size), '\0');
        int length = 0;
        // The length must stay below the size, not equal it, so that the terminator written at
        // that index falls inside the buffer. A failed print is treated like a full buffer and
        // tried again larger.
        if (document.ToString(text->data(), size, &length) >= 0 && length >= 0 && length < size) {
            text->resize(static_cast<size_t>(length) + 1);
            (*text)[static_cast<size_t>(length)] = '\0';
            return true;
        }
    }
    // Text is left holding the last, largest try; callers drop it on false.
    return false;
}

// The saved file is made owner-only and read-only, whether the write succeeded or not.
void MakeReadOnly(const std::string& path)
{
    ::chmod(path.c_str(), S_IRUSR);
}

// A file left read-only by an earlier export is not written over, by any user: the export into the
// same folder fails, as the read-only mark means.
bool ReadOnlyFileThere(const std::string& path)
{
    // The owner's write bit is tested instead of trying to open the file, because root can open a
    // 0400 file for writing. A path that cannot be examined, such as a missing file, counts as not
    // read-only, and the export goes on to SaveFile.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

std::string InFolder(const std::string& folder, const char* file)
{
    return (std::filesystem::path(folder) / file).string();
}

}  // namespace

// The base is initialised first and reads services.context before the parameter is moved from. The
// project page is then built over the member services_, not the emptied parameter, so services_
// must stay declared ahead of projectPage_.
CMatrixProjSetDlg::CMatrixProjSetDlg(CWnd* parent, TvWallSheetPages pages, TvWallPageServices services)
    : CSchemeSheetDlg("MatrixTask", IDD_MATRIX_PROJ_SET, parent, {"MatrixTask", "MatrixProject", "VideoLink"},
                      services.context),
      services_(std::move(services)),
      pages_(std::move(pages)),
      projectPage_(std::make_unique<CMatrixProjPage>(services_))
{
    RegisterTemplate();
}

CMatrixProjSetDlg::~CMatrixProjSetDlg()
{
    // The pages go while the tab control they were created on still exists; the sheet's own window
    // is destroyed last, and only if it was ever created.
    alarmLinkPage_.reset();
    taskPage_.reset();
    projectPage_.reset();
    if (m_hWnd != 0)
        DestroyWindow();
}

// Sets *made only after the dialog was created. With no maker, a null dialog or a failed Create it
// stays as it was, and a half-made dialog is freed by its unique_ptr.
void CMatrixProjSetDlg::MakePage(const TvWallSheetPage& page, std::unique_ptr<CDialog>* made, bool shown)
{
    if (!page.make)
        return;
    std::unique_ptr<CDialog> dialog = page.make();
    if (dialog == nullptr || !dialog->Create(page.dialogId, &tabs_)) {
        QEL_LOG(LOG_WARNING, "TV-wall sheet: the page of dialog %u could not be made", page.dialogId);
        return;
    }
    monitorpages::FitToTabArea(*dialog);
    dialog->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    *made = std::move(dialog);
}

void CMatrixProjSetDlg::MakePages()
{
    // The task page alone starts visible, matching tab 0; OnTabSelChange swaps the pages from then
    // on.
    MakePage(pages_.tasks, &taskPage_, true);
    if (projectPage_->Create(IDD_MATRIX_PROJ_PAGE, &tabs_))
        projectPage_->ShowWindow(SW_HIDE);
    // The callback holds a bare this, which works because the sheet owns the page.
    projectPage_->SetCloseSheet([this] { CloseFrame(); });
    MakePage(pages_.alarmLinks, &alarmLinkPage_, false);
}

void CMatrixProjSetDlg::ReloadPages()
{
    projectPage_->ReloadProjects();
    if (taskPage_ && pages_.tasks.reload)
        pages_.tasks.reload(*taskPage_);
    if (alarmLinkPage_ && pages_.alarmLinks.reload)
        pages_.alarmLinks.reload(*alarmLinkPage_);
}

// The project page takes no logic events. Both the page and its callback are tested, since either
// may be absent.
void CMatrixProjSetDlg::OnLogicNotify(const LOGIC_COMMAND& record)
{
    if (taskPage_ && pages_.tasks.notify)
        pages_.tasks.notify(*taskPage_, record);
    if (alarmLinkPage_ && pages_.alarmLinks.notify)
        pages_.alarmLinks.notify(*alarmLinkPage_, record);
}

void CMatrixProjSetDlg::OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (taskPage_ && pages_.tasks.answer)
        pages_.tasks.answer(*taskPage_, request, answer);
    if (alarmLinkPage_ && pages_.alarmLinks.answer)
        pages_.alarmLinks.answer(*alarmLinkPage_, request, answer);
}

void CMatrixProjSetDlg::OnTabSelChange()
{
    const int tab = tabs_.GetCurSel();
    // A selection that is neither 1 nor 2 falls through to the task title, and the page visibility
    // below follows the same rule, so title and page agree. The third tab's title key differs from
    // its caption key: "MatrixAlarmLink" against "VideoLink".
    const char* title = tab == kTabProjects     ? "MatrixProject"
                        : tab == kTabAlarmLinks ? "MatrixAlarmLink"
                                                : "MatrixTask";
    // Reloaded before it is shown, so that projects changed while another tab was open appear at
    // once.
    if (tab == kTabProjects)
        projectPage_->ReloadProjects();
    projectPage_->ShowWindow(tab == kTabProjects ? SW_SHOW : SW_HIDE);
    if (taskPage_)
        taskPage_->ShowWindow(tab != kTabProjects && tab != kTabAlarmLinks ? SW_SHOW : SW_HIDE);
    if (alarmLinkPage_)
        alarmLinkPage_->ShowWindow(tab == kTabAlarmLinks ? SW_SHOW : SW_HIDE);
    title_ = Translate()(title);
    TitleLabel().SetText(title_);
    Invalidate();
}

void CMatrixProjSetDlg::OnExport()
{
    std::string folder;
    if (!qel::ui::Hosts::FileDialogs().BrowseFolder(GetSafeHwnd(), "", &folder) || folder.empty())
        return;
    // The two files are written independently: a failure of the first does not stop the second.
    const std::string links = InFolder(folder, kTvWallAlarmLinkFile);
    XMLAlarmLinkTvWallParser* alarmLinks = services_.alarmLinks ? services_.alarmLinks() : nullptr;
    // A missing document or a read-only target gives -1 without SaveFile being called, so both end
    // in the same message as a failed write. After one export the file is 0400, so a second export
    // into that folder ends here.
    const int linksResult =
        alarmLinks != nullptr && !ReadOnlyFileThere(links) ? alarmLinks->SaveFile(links.c_str()) : -1;
    MakeReadOnly(links);
    if (linksResult < 0)
        Box(this, "Failed to export TVMatrixAlarmLink  file!", MB_OK);
    const std::string tasks = InFolder(folder, kTvWallTaskFile);
    XMLTVWallSchemeParser* scheme = services_.scheme ? services_.scheme() : nullptr;
    const int tasksResult = scheme != nullptr && !ReadOnlyFileThere(tasks) ? scheme->SaveFile(tasks.c_str()) : -1;
    MakeReadOnly(tasks);
    if (tasksResult < 0)
        Box(this, "Failed to export TVMatrixTask file!", MB_OK);
}

bool CMatrixProjSetDlg::ImportAlarmLinks(const std::string& folder)
{
    const std::string path = InFolder(folder, kTvWallAlarmLinkFile);
    // The error_code overload does not throw: a folder that cannot be read also ends in the "does
    // not exist" message.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        Box(this, "TVMatrixAlarmLink.xml does not exist!");
        return false;
    }
    XMLAlarmLinkTvWallParser scratch;
    std::vector<char> text;
    XMLAlarmLinkTvWallParser* live = services_.alarmLinks ? services_.alarmLinks() : nullptr;
    std::vector<char> before;
    // The order matters: a null document stops the chain first, then the file is read and printed,
    // and the live document's text is kept last. Nothing has touched the live document yet, so a
    // failure at any step leaves it unchanged.
    if (live == nullptr || scratch.LoadFile(path.c_str()) < 0 || !PrintWhole(scratch, &text) ||
        !PrintWhole(*live, &before)) {
        Box(this, "failed to load TVMatrixAlarmLink xml!");
        return false;
    }
    // The scratch document is installed: the live one is emptied and takes its text; should that
    // fail, the live document gets its own text back.
    live->ClearCfgs();
    if (live->ParseString(text.data()) < 0) {
        live->ClearCfgs();
        live->ParseString(before.data());
        Box(this, "failed to load TVMatrixAlarmLink xml!");
        return false;
    }
    return true;
}

// Works like ImportAlarmLinks, but gives the text to the live scheme without a separate clearing
// call. The kept text goes back in if the new one is refused.
bool CMatrixProjSetDlg::ImportScheme(const std::string& folder)
{
    const std::string path = InFolder(folder, kTvWallTaskFile);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        Box(this, "TVMatrixTask.xml does not exist!");
        return false;
    }
    XMLTVWallSchemeParser scratch;
    std::vector<char> text;
    XMLTVWallSchemeParser* live = services_.scheme ? services_.scheme() : nullptr;
    std::vector<char> before;
    if (live == nullptr || scratch.LoadFile(path.c_str()) < 0 || !PrintWhole(scratch, &text) ||
        !PrintWhole(*live, &before)) {
        Box(this, "failed to load TVMatrixTask xml!");
        return false;
    }
    if (live->ParseString(text.data()) < 0) {
        live->ParseString(before.data());
        Box(this, "failed to load TVMatrixTask xml!");
        return false;
    }
    return true;
}

void CMatrixProjSetDlg::OnImport()
{
    std::string folder;
    if (!qel::ui::Hosts::FileDialogs().BrowseFolder(GetSafeHwnd(), "选择文件目录", &folder) || folder.empty())
        return;
    // Alarm links first; a missing or broken alarm-link file does not stop the scheme's import.
    if (ImportAlarmLinks(folder))
        ReloadPages();
    // Each successful import reloads by itself, so two good files reload the pages twice, and the
    // alarm links show even when the scheme fails.
    if (ImportScheme(folder))
        ReloadPages();
    // Logged whatever the two imports returned: it marks the end of the run, not its success.
    QEL_LOG(LOG_INFO, "TV-wall documents: import from \"%s\" done", folder.c_str());
}
