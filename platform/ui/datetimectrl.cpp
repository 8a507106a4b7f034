/*
 * Backs a date or time picker window with a Qt date-time editor and converts its value to and from
 * SYSTEMTIME fields and time_t seconds. CreateWidget fixes the range, the format and the starting
 * value; later calls reach that editor through Editor, which gives null when there is no such
 * widget, so getters then answer GDT_ERROR and setters FALSE. The editor is the one place the
 * value lives, and its hidden fields survive a format change because the value is written back
 * after it. Setters check the year and the calendar before they touch the editor, so a refused
 * value changes nothing.
 */
#include "platform/ui/datetimectrl.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

#include "platform/ui/qthost.h"

using qel::ui::QelHost;

namespace {

constexpr int kFirstYear = 1601;
constexpr int kLastYear = 9999;

QDateTimeEdit* Editor(const CWnd* wnd)
{
    return qobject_cast<QDateTimeEdit*>(wnd->GetWidget());
}

// The picker as the system's behaves under the mouse: a click selects the whole field it lands in,
// so that the digits typed next replace that field. Without it the caret stands inside a full
// field, and every digit typed there is refused.
class FieldPicker : public QDateTimeEdit {
public:
    // The mouse lands on the line edit inside the picker, not on the picker itself, so its events
    // have to be caught with a filter.
    explicit FieldPicker(QWidget* parent) : QDateTimeEdit(parent) { lineEdit()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The selection waits for a zero timer so that the line edit has finished with the release
        // first and cannot move the caret afterwards. With the picker as the timer's context, the
        // call is dropped if the picker is gone by then.
        if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease)
            QTimer::singleShot(0, this, [this] { SelectFieldAtCaret(); });
        return QDateTimeEdit::eventFilter(watched, event);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QDateTimeEdit::focusInEvent(event);
        if (event->reason() == Qt::MouseFocusReason)
            QTimer::singleShot(0, this, [this] { SelectFieldAtCaret(); });
    }

private:
    // A caret dragged over some text keeps what it chose.
    void SelectFieldAtCaret()
    {
        if (!lineEdit()->hasSelectedText() && currentSection() != QDateTimeEdit::NoSection)
            setSelectedSection(currentSection());
    }
};

}  // namespace

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("SysDateTimePick32", "", style | WS_CHILD, rect, parent, id);
}

QWidget* CDateTimeCtrl::CreateWidget(QWidget* parent, DWORD style)
{
    auto* edit = new QelHost<FieldPicker>(this, parent);
    edit->setMinimumDateTime(QDateTime(QDate(kFirstYear, 1, 1), QTime(0, 0, 0)));
    edit->setMaximumDateTime(QDateTime(QDate(kLastYear, 12, 31), QTime(23, 59, 59, 999)));
    // DTS_TIMEFORMAT (0x0009) contains the bit of DTS_UPDOWN (0x0001), so the whole mask is
    // compared: a style with DTS_UPDOWN alone gives 0x0001, not 0x0009, and stays a date picker,
    // but without the calendar.
    if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) {
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    } else {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup((style & DTS_UPDOWN) == 0);
    }
    // After the format, which would otherwise cut the value to the fields it shows.
    edit->setDateTime(QDateTime::currentDateTime());
    return edit;
}

BOOL CDateTimeCtrl::SetFormat(const char* format)
{
    QDateTimeEdit* edit = Editor(this);
    if (edit == nullptr || format == nullptr || format[0] == '\0')
        return FALSE;
    // The format cuts the value to the fields it shows: the value is put back after it.
    const QDateTime value = edit->dateTime();
    edit->setDisplayFormat(QString::fromUtf8(format));
    edit->setDateTime(value);
    return TRUE;
}

bool CDateTimeCtrl::ShowsTimeOfDay() const
{
    const QDateTimeEdit* edit = Editor(this);
    // A format that shows a date field besides the time counts as a date: "HH:mm" answers true,
    // "yyyy-MM-dd HH:mm" false.
    return edit != nullptr && (edit->displayedSections() & QDateTimeEdit::DateSections_Mask) == 0;
}

DWORD CDateTimeCtrl::GetTime(SYSTEMTIME* time) const
{
    const QDateTimeEdit* edit = Editor(this);
    if (edit == nullptr || time == nullptr)
        return GDT_ERROR;
    const QDateTime value = edit->dateTime();
    const QDate d = value.date();
    const QTime t = value.time();
    time->wYear = static_cast<WORD>(d.year());
    time->wMonth = static_cast<WORD>(d.month());
    // Qt numbers the days from Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves
    // Monday to Saturday at 1 to 6.
    time->wDayOfWeek = static_cast<WORD>(d.dayOfWeek() % 7);
    time->wDay = static_cast<WORD>(d.day());
    time->wHour = static_cast<WORD>(t.hour());
    time->wMinute = static_cast<WORD>(t.minute());
    time->wSecond = static_cast<WORD>(t.second());
    time->wMilliseconds = static_cast<WORD>(t.msec());
    return GDT_VALID;
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* time)
{
    QDateTimeEdit* edit = Editor(this);
    // The year is tested by itself because 1600 is a valid year to QDate and would pass the check
    // below.
    if (edit == nullptr || time == nullptr || time->wYear < kFirstYear || time->wYear > kLastYear)
        return FALSE;
    const QDate d(time->wYear, time->wMonth, time->wDay);
    const QTime t(time->wHour, time->wMinute, time->wSecond, time->wMilliseconds);
    // wDayOfWeek is not read: the weekday follows from the date.
    if (!d.isValid() || !t.isValid())
        return FALSE;
    edit->setDateTime(QDateTime(d, t));
    return TRUE;
}

DWORD CDateTimeCtrl::GetTime(time_t* time) const
{
    const QDateTimeEdit* edit = Editor(this);
    if (edit == nullptr || time == nullptr)
        return GDT_ERROR;
    *time = static_cast<time_t>(edit->dateTime().toSecsSinceEpoch());
    return GDT_VALID;
}

BOOL CDateTimeCtrl::SetTime(time_t time)
{
    QDateTimeEdit* edit = Editor(this);
    if (edit == nullptr)
        return FALSE;
    // The seconds become a local date and time here, so the year limits below apply to the local
    // date, not to the UTC one.
    const QDateTime value = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(time));
    if (!value.isValid() || value.date().year() < kFirstYear || value.date().year() > kLastYear)
        return FALSE;
    edit->setDateTime(value);
    return TRUE;
}
