// What the monitor scheme's pages and editors use of the program: the data store whose monitor
// scheme they edit, the upload of that scheme, the organisation behind the device tree's dragged
// nodes, camera names and sub streams, the device tree beside the task editor, and the file
// dialogs of import and export. Each is a hook so that the pages run offscreen in tests; the
// defaults reach the current logic module's data store and the configuration handler. Also the
// small helpers the pages share (the "System Prompt" box, names and times) and the texts of a
// page in its services' context's language (monitorpages::Texts).
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "client/shell/clientcontext.h"
#include "platform/ui/wintypes.h"
#include "ui/toolkit/devicetree.h"

class CMonitorRunState;
class CDataCenter;
class CListCtrl;
class CTreeCtrl;
class CWnd;
class XMLMonitorSchemeParser;

struct MonitorPageServices {
    // The client context the services were made from (null in a test that gives none).
    const ClientContext* context = nullptr;
    // The data store holding the monitor scheme in force; none: the pages show nothing.
    std::function<CDataCenter*()> dataStore;
    // Sends the scheme to the CMS (the user-document upload of kind 0), which reports its failures.
    std::function<void()> uploadScheme;
    // The organisation the device tree's dragged nodes belong to; none: drops are refused.
    std::function<const IOrganizationView*()> organization;
    // The name of a device or channel id (empty when unknown) and whether its device has a sub
    // stream; the defaults read the data store.
    std::function<std::string(const std::string& id)> cameraName;
    std::function<bool(const std::string& id)> hasSubStream;
    // The device tree shown with its top-left corner at a screen point, its search text cleared,
    // and its items collapsed when the sheet closes.
    std::function<void(POINT topLeft)> showDeviceTreeAt;
    std::function<void()> clearDeviceTreeSearch;
    std::function<void()> collapseDeviceTree;

    // The current logic module's data store and the configuration handler's upload; the
    // device-tree hooks stay empty (the wiring fills them).
    static MonitorPageServices Defaults(const ClientContext& context);
};

namespace monitorpages {

inline constexpr int kMaxNameBytes = 64;  // names are kept below 64 bytes
inline constexpr int kMinStay = 10;
inline constexpr int kMaxStay = 43200;
inline constexpr int kMinPreset = 1;
inline constexpr int kMaxPreset = 128;
inline constexpr int kMaxRowsPerWindow = 50;
inline constexpr int kMaxWindows = 36;

// The running project or task and the task editor's flag of the services' context; none without
// a context.
CMonitorRunState* MonitorRunOf(const MonitorPageServices& services);
// The program's message box over owner with the caption "System Prompt"; both translated.
int Box(CWnd* owner, const Translator& translate, const std::string& text, UINT style = MB_ICONEXCLAMATION);
std::string Trimmed(const std::string& text);
// Leading decimal digits (after blanks and a sign) as a number; 0 for none, like atoi.
int ReadNumber(const std::string& text);
// Runs visit on the services' monitor scheme under the scheme's lock; false without a store.
bool WithScheme(const MonitorPageServices& services, const std::function<void(XMLMonitorSchemeParser&)>& visit);
// "Major" for stream type 1, else "Accessory"; translated.
std::string StreamText(const Translator& translate, int32_t streamType);
std::string CameraName(const MonitorPageServices& services, const std::string& id);
bool HasSubStream(const MonitorPageServices& services, const std::string& id);
// A project entry's start as "HH:MM" in local time; empty when it cannot be converted.
std::string StartText(int32_t beginTime);
// Today's local date at hour:minute:00 as seconds since 1970 (32 bits).
int32_t TodayAt(int hour, int minute);
// Splits "H:M" at its first ':' into hour and minute (numbers read as ReadNumber does).
void SplitStartText(const std::string& text, int* hour, int* minute);

// Moves a page over the display area of its parent tab control (below the tabs).
void FitToTabArea(CWnd& page);

// Takes a deleted entry's row out of a page's tree and empties the list that showed its contents;
// the next row (else the previous one) is selected and its contents shown by `show`.
void RemoveTreeRow(CTreeCtrl& tree, HTREEITEM item, CListCtrl& contents,
                   const std::function<void(const std::string& name)>& show);

// The texts of a scheme's window in the language of its services' context: its translator
// (Translate), and Box and StreamText over the helpers above. A window takes it as a base, made
// from its services' context (null: texts stay as they are).
class Texts {
public:
    explicit Texts(Translator translate) : translate_(std::move(translate)) {}

    int Box(CWnd* owner, const std::string& text, UINT style = MB_ICONEXCLAMATION) const
    {
        return monitorpages::Box(owner, translate_, text, style);
    }
    std::string StreamText(int32_t streamType) const { return monitorpages::StreamText(translate_, streamType); }
    // Translates the window's caption and its children's texts.
    void TranslateDialog(CWnd* wnd) const { translate_.Dialog(wnd); }
    const Translator& Translate() const { return translate_; }

private:
    Translator translate_;
};

}  // namespace monitorpages
