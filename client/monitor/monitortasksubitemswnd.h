// CMonitorTaskSubItemsWnd: the camera items of a monitor task as a list, one row per item, with
// three cells edited in place (stay time and preset in a digits-only edit, the stream in a drop-down
// list). listId 0 shows all windows with a "Window" column; listId n shows window n alone. Variant 0
// is the monitor task's layout, variant 1 the TV-wall task's (no preset column). The owner fills
// and reads the list and learns of every change through IEventSink. UI thread only.
#pragma once

#include <string>

#include "client/monitor/monitorpageservices.h"
#include "platform/ui/controls.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/listctrlex.h"

class MonitorTask;
class MonitorTaskWindow;

inline constexpr UINT IDC_SUBITEMS_LIST = 10029;
inline constexpr UINT IDC_SUBITEMS_EDIT = 10030;
inline constexpr UINT IDC_SUBITEMS_STREAM = 10031;
inline constexpr UINT IDC_SUBITEMS_FIRST = 34600;  // the task editor's list k is 34600 + k

class CMonitorTaskSubItemsWnd : public CWnd, public monitorpages::Texts {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMonitorTaskSubItemsWnd)

    class IEventSink {
    public:
        virtual ~IEventSink() = default;
        virtual int OnItemDblClk(int listId) = 0;
        virtual int OnItemSelected(int listId) = 0;
        // 0 accepted, -1 refused; row is the row count for a drop below the last row.
        virtual int OnNodeDropped(int listId, IOrganizationView::Node node, int row) = 0;
        virtual int OnCellChanged(int listId, int row, int column, const std::string& text) = 0;
    };

    // translate: the language of the heads, the stream texts and the boxes (the editor's).
    CMonitorTaskSubItemsWnd(int listId, IEventSink* sink, int variant, Translator translate);
    // Camera names and sub streams come from here (none: names empty, no sub stream).
    void SetServices(const MonitorPageServices* services) { services_ = services; }
    BOOL Create(CWnd* parent, UINT id, const RECT& rect);

    void ShowTask(MonitorTask* task, int count);
    void AddWindowRows(MonitorTaskWindow* window);
    void InsertItemRow(int window, const std::string& cameraName, const std::string& cameraId, int stay,
                       const std::string& presetText, const std::string& streamText, int position);
    void InsertRowAt(const std::string& windowText, const std::string& cameraName, const std::string& cameraId,
                     int stay, const std::string& presetText, const std::string& streamText, int position);
    void DeleteRow(int row);
    void UpdateRow(int row, int stay, const std::string& presetText, const std::string& streamText);
    int MoveRowUp(int row);
    int MoveRowDown(int row);
    int FindItemRow(int window, int k) const;
    int FirstRowOfWindow(int window) const;
    int HasAssistStream(const std::string& cameraId) const;

    // In-place editing (a click on a cell, the editors losing the focus).
    void BeginCellEdit(int row, int column);
    void EndCellEdit();
    void EndStreamEdit();

    int Variant() const { return variant_; }
    bool HasWindowColumn() const { return listId_ == 0; }
    // The first item cell (camera name): 2 with a "Window" column, else 1.
    int ItemColumn() const { return HasWindowColumn() ? 2 : 1; }
    int StayColumn() const { return ItemColumn() + 2; }
    int PresetColumn() const { return ItemColumn() + 3; }
    int StreamColumn() const { return ItemColumn() + 4; }
    // The window number of a row (its "Window" cell, or the list id).
    int WindowOfRow(int row) const;
    int SelectedRow() const;
    void SelectRow(int row);

    CListCtrlEx& List() { return list_; }
    CEdit& CellEdit() { return edit_; }
    CComboBox& StreamCombo() { return streamCombo_; }

protected:
    int OnCreate(void* createStruct) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class CCellEdit : public CEdit {
    public:
        explicit CCellEdit(CMonitorTaskSubItemsWnd& owner) : owner_(owner) {}

    protected:
        void OnKillFocus(CWnd* newWnd) override;

    private:
        CMonitorTaskSubItemsWnd& owner_;
    };
    class CStreamCombo : public CComboBox {
    public:
        explicit CStreamCombo(CMonitorTaskSubItemsWnd& owner) : owner_(owner) {}

    protected:
        void OnKillFocus(CWnd* newWnd) override;

    private:
        CMonitorTaskSubItemsWnd& owner_;
    };

    void Renumber(int from);
    void SwapItemCells(int a, int b);
    RECT CellRect(int row, int column) const;

    CListCtrlEx list_;
    CCellEdit edit_{*this};
    CStreamCombo streamCombo_{*this};
    int listId_;
    int rowCount_ = 0;
    IEventSink* sink_;
    int editRow_ = -1;
    int editColumn_ = -1;
    int variant_;
    bool editing_ = false;
    const MonitorPageServices* services_ = nullptr;
};
