// CSystemInfoDlg: the strip on the bottom tool bar in which the latest information and alarm
// texts scroll upwards, one line per text. A click opens the information centre; the mouse over
// the box holds the lines still. A line refers to its information record by id, and leaves the
// box once it has scrolled past and the information centre has let its record go. UI thread only.
#pragma once

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "client/services/barhost.h"
#include "client/shell/clientcontext.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"

inline constexpr UINT IDD_SYSTEM_INFO = 147;
inline constexpr UINT kInfoScrollTimer = 150;

struct STATICITEM {
    static constexpr size_t kMaxChars = 255;
    std::string text;  // at most 255 characters
    BYTE kind = 0;     // 0 information, 1 alarm
    int shown = 1;     // 0 while inside the box at the last painting
    int recordId = 0;  // the information record the line belongs to; 0 for none
};

class CSystemInfoDlg : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CSystemInfoDlg)
    static constexpr BYTE kInfo = 0;
    static constexpr BYTE kAlarm = 1;
    static constexpr int kLineHeight = 15;
    static constexpr COLORREF kInfoColor = RGB(46, 74, 135);
    static constexpr COLORREF kAlarmColor = RGB(174, 0, 0);

    // translate: the language of the box's prompts (the bar's context).
    CSystemInfoDlg(IBarHost& host, Translator translate);
    ~CSystemInfoDlg() override;
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);

    // Whether the information centre still holds a record (the main window installs it). None
    // installed: every record is held.
    void SetRecordQuery(std::function<bool(int recordId)> query) { recordHeld_ = std::move(query); }

    void AddInfoText(int recordId, const std::string& text);
    // Nothing without a window or without a record.
    void AddAlarmText(int recordId, const std::string& text);
    void SetBackground(const std::string& path);

    BOOL OnInitDialog() override;
    // One step of timer 150.
    void Scroll();

    const std::list<STATICITEM>& Lines() const { return lines_; }
    int InfoCount() const { return infoCount_; }
    int AlarmCount() const { return alarmCount_; }
    int FirstLineY() const { return firstY_; }
    int BandBottom() const { return bandBottom_; }
    // The top of each line the last painting drew, and the height of a line's text.
    const std::vector<int>& DrawnLines() const { return drawn_; }
    int TextHeight() const { return textHeight_; }
    bool IsScrolling() const { return scrolling_; }

protected:
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void AddLine(int recordId, const std::string& text, BYTE kind);
    void RecycleOne(BYTE kind);
    void DropLine(std::list<STATICITEM>::iterator it);
    void DeleteFinished();
    // Marks the lines as painting would (which are inside the band) and draws them on dc when given:
    // only the lines whose text is wholly inside the box's height (visibleHeight), so that none
    // shows cut at its top or bottom edge while they scroll.
    void LayOutLines(CDC* dc, int visibleHeight = 0);

    IBarHost& host_;
    Translator translate_;
    CBitmap background_;
    std::string backgroundPath_;
    int firstY_ = 14;
    int left_ = 0;
    int bandTop_ = 0;
    int bandBottom_ = 0;
    CFont font_;
    std::list<STATICITEM> lines_;
    int alarmCount_ = 0;
    int infoCount_ = 0;
    bool scrolling_ = true;
    std::function<bool(int)> recordHeld_;
    int textHeight_ = kLineHeight;
    std::vector<int> drawn_;
};
