// CListCtrlEx: a report list with a colour per row, its own check states in the first column
// (toggled by a click on that column's label) and grid and row colours; CMyList colours the rows
// of the alarm and information lists from their records; CProgressListCtrl keeps progress bars
// in cells and moves them up when a row goes. UI thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/controls.h"

class CListCtrlEx : public CListCtrl {
public:
    QEL_DECLARE_RUNTIME_CLASS(CListCtrlEx)

    int SetItemChecked(int row, bool checked);
    bool IsItemChecked(int row) const;
    void SetRowColor(int row, COLORREF color);
    // The row's colour, or the default text colour when it has none.
    COLORREF RowColor(int row) const;
    // Draws the rows itself (the owner-drawn list): row background, grid, its own check boxes.
    void EnableOwnerDraw();

    COLORREF m_gridColor = RGB(0, 0, 0);
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_rowBkColor = 0xCA9050;
    HWND m_attached = 0;

protected:
    void OnLButtonDown(UINT flags, POINT point) override;

    std::map<int, COLORREF> rowColors_;
    std::map<int, bool> checks_;
};

// What CMyList needs of an information record (the client reads its records for it).
struct ListRecordState {
    bool handled = false;
    int kind = 0;  // 1 alarm occurred, 2 other
    bool alarm = false;
    int level = 0;  // 1..3; an alarm of any other grade takes grade 1's colour
};

class CMyList : public CListCtrlEx {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMyList)
    using RecordReader = std::function<bool(uintptr_t itemData, ListRecordState* state)>;

    static void SetOccurColor(COLORREF color);
    static void SetNormalColor(COLORREF color);
    static void SetLevelColors(COLORREF level1, COLORREF level2, COLORREF level3);
    // The grade colour table's entry of grade 1..3 (0 for any other grade).
    static COLORREF LevelColor(int level);
    void SetRecordReader(RecordReader reader) { reader_ = std::move(reader); }
    void UpdateRowColors();

private:
    RecordReader reader_;
};

class CProgressListCtrl : public CListCtrlEx {
public:
    QEL_DECLARE_RUNTIME_CLASS(CProgressListCtrl)
    ~CProgressListCtrl() override;
    int AddProgress(int row, int column);
    int SetProgress(int row, int column, int position);
    // The progress bars of a cell (tests and the owner).
    std::vector<CProgressCtrl*> ProgressAt(int row, int column) const;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnPaint() override;

private:
    struct Entry {
        int row, column;
        std::unique_ptr<CProgressCtrl> bar;
    };
    RECT CellRect(int row, int column) const;
    std::vector<Entry> entries_;
};
