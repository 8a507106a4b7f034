// CSubInfoPage: one list of the information centre (serial, date, description of each record,
// newest on top). It counts the rows the operator has not yet confirmed, drops its 10 oldest rows
// when the centre asks at 100, turns a selection into a confirmation after AlarmStay seconds (timer
// 195) and opens the handling dialogs and the IVS alarm picture through the centre's hooks. A
// confirmation is told to the owner with WM_INFO_CONFIRMED (page index, record). UI thread only.
#pragma once

#include <string>
#include <vector>

#include "client/infocentre/infocentreservices.h"
#include "client/shell/inforecords.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/skinheader.h"
#include "ui/toolkit/skinscrollwnd.h"
#include "ui/toolkit/windowcodes.h"

class CAllInfoDlg;
class CSubInfoPage;

// What a page is handed of the information centre that holds it (the centre outlives its pages).
class IInfoCentreOfPages {
public:
    virtual ~IInfoCentreOfPages() = default;
    // The centre as the handling windows take it (the hooks' first argument).
    virtual CAllInfoDlg* Centre() = 0;
    // The all-entries page, which lists every record the other pages list; null before it is made.
    virtual CSubInfoPage* AllEntriesPage() const = 0;
    // A record was confirmed on the page of index: the centre's counts follow (WM_INFO_CONFIRMED).
    virtual void RecordConfirmed(int index, INFO_RECORD* record) = 0;
    virtual void ShowIvsAlarmPicture(const std::string& picture, const std::string& record,
                                     const std::string& description) = 0;
};

inline constexpr UINT IDC_INFO_LIST = 10011;
inline constexpr UINT IDR_INFO_MENU = 229;
inline constexpr UINT ID_ALARM_CONFIRM = 32816;
inline constexpr UINT_PTR kConfirmTimer = 195;
// Rows a page keeps before the centre trims it, and how many go at once.
inline constexpr int kInfoPageRows = 100;
inline constexpr int kInfoTrimRows = 10;

class CSubInfoPage : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CSubInfoPage)

    CSubInfoPage(int index, const InfoCentreServices* services);
    ~CSubInfoPage() override;

    // Makes the page as a visible child of parent with its list.
    BOOL Create(CWnd* parent, UINT id);
    void SetOwner(CWnd* owner) { owner_ = owner; }
    void SetInfoCentre(IInfoCentreOfPages* centre) { centre_ = centre; }

    // Nothing for a null record or an empty text; else a new top row, the record listed.
    void AddRecord(INFO_RECORD* record, const std::string& text);
    // At 100 rows or more: the n oldest rows go, their records (oldest first) into out and marked
    // detached; 1. Fewer rows: 0 and nothing changes.
    int TrimOldest(std::vector<INFO_RECORD*>* out, int n);
    // Deletes the rows of these records (from the bottom up; null matches nothing).
    void RemoveRecords(const std::vector<INFO_RECORD*>& records);
    void RenumberRows();
    // Between these, additions and removals leave the serials and row colours for EndBatch to
    // write once (the centre's tick moves a second's entries at once).
    void BeginBatch() { batch_ = true; }
    void EndBatch();
    // Opens the single handling dialog for a row: -1 for no row, no record or a system entry.
    int HandleRecord(int row);

    int GetUnconfirmedCount() const { return unconfirmed_; }
    void DecUnconfirmedCount()
    {
        if (unconfirmed_ > 0)
            --unconfirmed_;
    }
    int GetRecordCount() const { return list_.GetItemCount(); }
    int Index() const { return index_; }
    CMyList& List() { return list_; }
    const CMyList& List() const { return list_; }
    // The skinned scroll bars around the list, there from the first size with a width and height.
    CSkinScrollWnd& ScrollFrame() { return scroll_; }
    bool HeaderSkinned() const { return headerSkinned_; }
    INFO_RECORD* RecordAt(int row) const;
    void UpdateRowColors() { list_.UpdateRowColors(); }
    UINT_PTR ConfirmTimer() const { return confirmTimer_; }

    // The list's notifications and the menu command (also driven directly by tests).
    void OnSelectionChanged();
    void OnDoubleClick();
    void OnRightClick();
    void OnAlarmConfirm();
    void OnTimer(UINT_PTR id) override;

protected:
    int OnCreate(void* createStruct) override;
    void OnSize(UINT type, int cx, int cy) override;
    // The three columns over the page's width, the description at least as wide as its texts.
    void FitColumns();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void MakeList();
    void Confirm(INFO_RECORD* record);
    void StopConfirmTimer();
    std::vector<int> SelectedRows() const;

    int index_;
    const InfoCentreServices* services_;
    const Translator tr_;
    int unconfirmed_ = 0;
    UINT_PTR confirmTimer_ = 0;
    INFO_RECORD* waiting_ = nullptr;
    CMyList list_;
    CSkinHeaderCtrl header_;
    CBitmap headerImages_[3];
    bool headerSkinned_ = false;
    CSkinScrollWnd scroll_;
    bool sized_ = false;
    int width_ = 0;             // the page's last width
    int descriptionWidth_ = 0;  // what the widest description listed needs
    bool batch_ = false;
    bool stale_ = false;  // serials or colours left for EndBatch
    CMenu menu_;
    CWnd* owner_ = nullptr;
    IInfoCentreOfPages* centre_ = nullptr;
};

// The information centre's tabs, in their order.
enum InfoTab : int {
    INFO_TAB_ALL = 0,
    INFO_TAB_MOTION = 1,
    INFO_TAB_EXTERNAL = 2,
    INFO_TAB_VIDEO_LOST = 3,
    INFO_TAB_IVS = 4,
    INFO_TAB_OTHER = 5,
    INFO_TAB_SYSTEM = 6,
};
// The tab of a record type (AlarmRecordType): video loss, external, motion, system messages and
// IVS alarms have their own; any other type goes to the other alarms' tab.
int InfoTabOfType(int type);
// A display text cut to 255 characters (whole UTF-8 characters).
std::string InfoDisplayText(const std::string& text);
