/*
 * Describes the dialog as a template, fills its controls with fixed sample rows and feeds its
 * video control from a worker thread. RegisterTemplate comes before a dialog is created by
 * kTemplateId; OnInitDialog then ties video_ to the template's video control, and StartVideo
 * publishes to the surface video_ holds at that moment. The worker shares the atomics stop_ and
 * published_ with the dialog, so StopVideo, called from both OnDestroy and the destructor, joins
 * it before those members go.
 */
#include "platform/ui/samples/sampledialog.h"

#include <chrono>

#include "platform/ui/cmenu.h"

void CSampleDialog::RegisterTemplate()
{
    DialogTemplate t;
    t.id = kTemplateId;
    t.caption = "Layer sample";
    t.cx = 330;
    t.cy = 210;
    // The video surface and the progress bar spell out their styles without WS_TABSTOP, so the Tab
    // key passes them by.
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // The right column ends at 156 + 167 = 323 and Cancel at 268 + 55 = 323, which leaves the left
    // margin of 7 in a width of 330. The labels share one id, as no code here looks them up.
    t.items = {
        {"Static", "Camera:", 0xFFFF, 7, 9, 54, 8},
        {"Edit", "", IDC_NAME, 62, 7, 86, 13, child},
        {"Static", "Password:", 0xFFFF, 7, 26, 48, 8},
        {"Edit", "", IDC_PASSWORD, 62, 24, 86, 13, child | ES_PASSWORD},
        {"Static", "Stream:", 0xFFFF, 7, 43, 48, 8},
        {"ComboBox", "", IDC_STREAM, 62, 41, 86, 60, child | CBS_DROPDOWNLIST},
        {"SysTabControl32", "", IDC_TABS, 7, 60, 141, 14, child},
        {"SysTreeView32", "", IDC_TREE, 7, 76, 141, 74, child | TVS_HASBUTTONS | TVS_LINESATROOT},
        {"VideoSurface", "", IDC_VIDEO, 156, 7, 167, 100, WS_CHILD | WS_VISIBLE},
        {"SysListView32", "", IDC_LIST, 156, 112, 167, 56, child | LVS_REPORT},
        {"msctls_progress32", "", IDC_PROGRESS, 7, 156, 141, 10, WS_CHILD | WS_VISIBLE},
        {"Button", "Menu...", IDC_MENU, 7, 189, 60, 14, child},
        {"Button", "OK", IDOK, 209, 189, 55, 14, child | BS_DEFPUSHBUTTON},
        {"Button", "Cancel", IDCANCEL, 268, 189, 55, 14, child},
    };
    RegisterDialogTemplate(t);
}

CSampleDialog::CSampleDialog() : CDialog(kTemplateId) {}

CSampleDialog::~CSampleDialog()
{
    // The worker uses this object's members, and destroying a std::thread that is still joinable
    // ends the program.
    StopVideo();
}

BOOL CSampleDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    video_.SubclassDlgItem(IDC_VIDEO, this);
    GetDlgItem(IDC_NAME)->SetWindowText("Gate 1 (north)");
    GetDlgItem(IDC_PASSWORD)->SetWindowText("secret");
    // static_cast checks nothing at run time: the class the template names for an id and the type
    // used here must change together. The same holds for the casts below.
    auto* stream = static_cast<CComboBox*>(GetDlgItem(IDC_STREAM));
    stream->AddString("Main stream");
    stream->AddString("Sub stream");
    stream->SetCurSel(0);
    auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(IDC_TABS));
    tabs->InsertItem(0, "Device");
    tabs->InsertItem(1, "Favourite");
    tabs->InsertItem(2, "TV wall");
    auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(IDC_TREE));
    // Each returned handle is the parent of later items, so a parent goes in before its children.
    HTREEITEM root = tree->InsertItem("Head office");
    HTREEITEM dvr = tree->InsertItem("DVR 10.0.0.5", root);
    tree->InsertItem("Gate 1 (north)", dvr);
    tree->InsertItem("Gate 2 (south)", dvr);
    tree->InsertItem("Car park", root);
    tree->Expand(root, TVE_EXPAND);
    tree->Expand(dvr, TVE_EXPAND);
    tree->SetItemState(dvr, TVIS_BOLD, TVIS_BOLD);
    auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_LIST));
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    list->InsertColumn(0, "Time", LVCFMT_LEFT, 70);
    list->InsertColumn(1, "Event", LVCFMT_LEFT, 170);
    const char* rows[][2] = {{"10:00:02", "Gate 1 (north): motion"},
                             {"10:00:09", "Car park: video lost"},
                             {"10:01:30", "DVR 10.0.0.5: online"}};
    // InsertItem makes the row with its first column; SetItemText can only then fill column 1. The
    // bound must match the number of rows.
    for (int i = 0; i < 3; ++i) {
        list->InsertItem(i, rows[i][0]);
        list->SetItemText(i, 1, rows[i][1]);
    }
    static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))->SetPos(60);
    return TRUE;
}

BOOL CSampleDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_MENU && HIWORD(wParam) == BN_CLICKED) {
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, ID_SNAPSHOT, "Snapshot");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, ID_RECORD, "Local record");
        RECT r;
        GetDlgItem(IDC_MENU)->GetWindowRect(&r);
        // TPM_RETURNCMD makes the chosen id the return value, which is kept for LastMenuCommand.
        // The menu opens at the button's lower left corner.
        lastCommand_ = static_cast<UINT>(menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, r.left, r.bottom, this));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CSampleDialog::OnDestroy()
{
    StopVideo();
    CDialog::OnDestroy();
}

void CSampleDialog::StartVideo()
{
    // A second call while the worker runs changes nothing; assigning to a joinable std::thread
    // would end the program.
    if (publisher_.joinable())
        return;
    // Cleared before the thread starts: after an earlier StopVideo the flag is still true and the
    // loop would end at once.
    stop_ = false;
    std::shared_ptr<VideoSurface> surface = video_.Surface();
    publisher_ = std::thread([this, surface] {
        const int w = 352, h = 288;
        for (uint64_t n = 0; !stop_; ++n) {
            std::shared_ptr<VideoFrame> frame = surface->acquireFrame();
            frame->resizeRgb32(w, h);
            frame->sequence = n;
            // Colour bars with a bright square that moves one step per frame.
            static const uint32_t bars[] = {0xFFC0C0C0, 0xFFC0C000, 0xFF00C0C0, 0xFF00C000,
                                            0xFFC000C0, 0xFFC00000, 0xFF0000C0, 0xFF101010};
            // The left edge runs from 0 to 308 in steps of 4 and is back at 0 at frame 78 (78 * 4
            // = 312), so the square never leaves the picture (308 + 40 = 348).
            int square = static_cast<int>(n * 4 % (w - 40));
            for (int y = 0; y < h; ++y) {
                uint32_t* row = frame->pixels() + static_cast<size_t>(y) * w;
                for (int x = 0; x < w; ++x) {
                    bool inSquare = x >= square && x < square + 40 && y >= 124 && y < 164;
                    // Eight bars of 352 / 8 = 44 pixels: x = 43 gives 0, x = 44 gives 1 and x =
                    // 351 gives 7, the last index.
                    row[x] = inSquare ? 0xFFFFFFFF : bars[x * 8 / w];
                }
            }
            surface->publish(frame);
            ++published_;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
}

void CSampleDialog::StopVideo()
{
    // The worker reads the flag once per frame, so the join may wait out a sleep of 40 ms. Without
    // a worker the call only sets the flag, so repeating it does no harm.
    stop_ = true;
    if (publisher_.joinable())
        publisher_.join();
}
