// CExternAlarmInfoPage: the "OutAlarm" tab of the information centre. External alarm inputs carry
// a grade of 1 to 3; the page keeps one list per grade (at most 100 rows each) next to a list of
// all of them, switched by the alarm colour bar (COutAlarmDlg) along its bottom. The page's own
// count of unconfirmed alarms is the one its tab shows. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "client/alarmwnd/outalarmdlg.h"
#include "client/infocentre/infocentreservices.h"
#include "client/infocentre/subinfopage.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"

inline constexpr UINT IDD_EXTERN_ALARM_PAGE = 271;
inline constexpr UINT IDC_EXTERN_ALARM_LIST = 34650;  // all levels; + 1..3 the grade lists
inline constexpr int kOutAlarmBarHeight = 42;

class CExternAlarmInfoPage : public CDialog, public COutAlarmDlg::IHost {
public:
    QEL_DECLARE_RUNTIME_CLASS(CExternAlarmInfoPage)

    // settingsFile: where the colour bar writes its colours (default: the program's).
    CExternAlarmInfoPage(int index, const InfoCentreServices* services, std::string settingsFile = {});
    ~CExternAlarmInfoPage() override;
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);
    void SetInfoCentre(IInfoCentreOfPages* centre) { centre_ = centre; }

    // The level list of a grade: 2 and 3 their own, any other grade 1.
    void SelectLevelList(int grade);
    int TrimOldest(std::vector<INFO_RECORD*>* out, int n);
    // From the current level list and the all-levels list.
    void RemoveRecords(const std::vector<INFO_RECORD*>& records);
    void AddRecord(INFO_RECORD* record, const std::string& text);
    int GetUnconfirmedCount() const { return unconfirmed_; }
    void DecUnconfirmedCount()
    {
        if (unconfirmed_ > 0)
            --unconfirmed_;
    }
    // The rows of the three level lists.
    int GetRecordCount() const;
    void RefreshColors();
    // The batch of the centre's tick on the four lists (CSubInfoPage::BeginBatch).
    void BeginBatch();
    void EndBatch();
    // A record confirmed on the first tab: the page's count and its two lists' counts go down.
    void OnAllInfoConfirmed(INFO_RECORD* record);
    // 1..3 show that grade's list, anything else the all-levels list.
    void ShowLevelList(int selection) override;
    std::vector<CMyList*> ColouredLists() override;

    // 0 all levels, 1..3 the grade lists.
    CSubInfoPage* Lists(int index) { return index >= 0 && index < 4 ? lists_[index].get() : nullptr; }
    CSubInfoPage* CurrentLevelList() { return current_; }
    COutAlarmDlg& ColourBar() { return bar_; }
    int Index() const { return index_; }

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    LRESULT OnInfoConfirmed(int sender, INFO_RECORD* record);
    CSubInfoPage* LevelListOf(int grade);

    int index_;
    const InfoCentreServices* services_;
    COutAlarmDlg bar_;
    CBrush background_;
    std::unique_ptr<CSubInfoPage> lists_[4];
    CSubInfoPage* current_ = nullptr;
    IInfoCentreOfPages* centre_ = nullptr;
    int unconfirmed_ = 0;
};
