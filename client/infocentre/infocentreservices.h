// What the information centre and its list pages reach outside themselves. client/app fills it
// from the running client (DefaultInfoCentreServices); tests give recording stand-ins. An empty
// member is a part that does not exist: the operation that needs it does nothing (no grade store
// answers 3, no AlarmStay confirms at once, no primary-domain answer counts as primary). UI thread
// only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "client/shell/clientcontext.h"
#include "client/shell/inforecords.h"
#include "platform/ui/wintypes.h"

class CAllInfoDlg;
class ClientContext;
class CMenu;
class CSubInfoPage;
class CWnd;

// The handling windows the pages open; the wiring joins them to the handling dialogs and the IVS
// picture window.
struct InfoCentreHooks {
    // The single handling dialog, modal, for one record: its serial and description as listed.
    std::function<int(CAllInfoDlg* centre, int serial, INFO_RECORD* record, const std::string& description)> openDeal;
    // The multiple handling dialog, modal: copies of the chosen records by row and their serials,
    // each followed by ",".
    std::function<void(CAllInfoDlg* centre, CSubInfoPage* page, const std::map<int, INFO_RECORD>& records,
                       const std::string& serials)>
        openMultiConfirm;
    // The IVS alarm picture window: picture file, IVS record file and the alarm's description.
    std::function<void(const std::string& picture, const std::string& record, const std::string& description)>
        openIvsPicture;
};

struct InfoCentreServices {
    // The client context the services were made from (null in a test that gives none).
    const ClientContext* context = nullptr;
    Translator translate;
    // The grade 1..3 of a device's alarm input (3 for an unknown device or input).
    std::function<int(const std::string& deviceId, int input)> alarmInputGrade;
    // Deletes an IVS alarm's picture and record files and forgets them.
    std::function<void(int32_t ivsAlarmId)> deleteIvsFiles;
    // The picture and record files of an IVS alarm; false when the store has none.
    std::function<bool(int32_t ivsAlarmId, std::string* picture, std::string* record)> ivsFiles;
    // Seconds a selected alarm waits before it counts as confirmed (AlarmStay in force).
    std::function<int()> alarmStay;
    // Whether the client runs as the primary domain: only then are rows handled from the lists.
    std::function<bool()> primaryDomain;
    // Gives a record back to the pool.
    std::function<void(int32_t id)> releaseRecord;
    // A pop-up menu at a screen point: the chosen command, 0 for none.
    std::function<UINT(CMenu& menu, POINT screen, CWnd* owner)> trackMenu;
    // The cursor in screen coordinates.
    std::function<POINT()> cursor;
    // The main window's size and the screen size, for the placement of the centre.
    std::function<SIZE()> mainWindowSize;
    std::function<SIZE()> screenSize;
    // The main window's rectangle on the screen, when known: the centre is placed by it wherever
    // the main window stands (else where a main window centred on the screen would be).
    std::function<RECT()> mainWindowRect;
    // The list colours: text, text background and background.
    COLORREF listText = RGB(0xE6, 0xEA, 0xF0);
    COLORREF listTextBack = RGB(0x1E, 0x23, 0x2B);
    COLORREF listBack = RGB(0x1E, 0x23, 0x2B);
    COLORREF dialogBack = RGB(0x1E, 0x23, 0x2B);
    // The skin's list header pictures (start, span, end; empty: the plain header) and its font,
    // which the tabs take (face, size in tenths of a point).
    std::array<std::string, 3> headerImages;
    std::string fontFace = "Ms Shell Dlg";
    int fontSize = 80;
    InfoCentreHooks hooks;
};

// The running client's services: configuration, the current logic module's data store, the
// language layer, the skin and the system menus; the hooks are the wiring's.
InfoCentreServices DefaultInfoCentreServices(const ClientContext& context);
