// CDateTimeCtrl: the date and time picker ("SysDateTimePick32"). Like the system's, it always holds
// a whole local date and time, starts at the moment it was made, and shows either the date
// ("yyyy-MM-dd", with a calendar to drop down) or, with DTS_TIMEFORMAT, the time of day
// ("HH:mm:ss", stepped with arrows). Values from 1601 to 9999. UI thread only.
#pragma once

#include <ctime>

#include "platform/ui/cwnd.h"

inline constexpr DWORD DTS_UPDOWN = 0x0001;
inline constexpr DWORD DTS_SHOWNONE = 0x0002;
inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
inline constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
inline constexpr DWORD DTS_TIMEFORMAT = 0x0009;

// GetTime's answers.
inline constexpr DWORD GDT_ERROR = static_cast<DWORD>(-1);
inline constexpr DWORD GDT_VALID = 0;

// A local date and time as the system's pickers trade it (wDayOfWeek 0 = Sunday).
struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

class CDateTimeCtrl : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CDateTimeCtrl)

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The value as a local date and time; GDT_ERROR without a window.
    DWORD GetTime(SYSTEMTIME* time) const;
    // FALSE (nothing changed) without a window or for a value that is no valid date and time.
    BOOL SetTime(const SYSTEMTIME* time);
    // The same as seconds since 1970, read and written as local time.
    DWORD GetTime(time_t* time) const;
    BOOL SetTime(time_t time);
    // True when the control shows the time of day.
    bool ShowsTimeOfDay() const;
    // Shows the value in a format of its own ("HH:mm": hours and minutes); the value is kept.
    // FALSE without a window or for an empty format.
    BOOL SetFormat(const char* format);

protected:
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;
};
