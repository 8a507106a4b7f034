/*
 * Supplies the monitor scheme's pages with their default hooks and with the helpers for messages,
 * numbers, names, times and layout. Data is reached through the hooks in MonitorPageServices: a
 * camera hook that is set takes precedence, otherwise the store that the dataStore hook yields at
 * that moment is asked. Work on the scheme itself goes through WithScheme, which hands the
 * caller's function to the store. No state is kept here between calls, so a missing store shows as
 * false or an empty text.
 */
#include "client/monitor/monitorpageservices.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "client/config/confighandler.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/logicmodules.h"
#include "client/shell/monitorrunstate.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddevice.h"
#include "platform/ui/controls.h"
#include "ui/toolkit/messagedlg.h"

// The hooks keep a reference to the context, so it must outlive the returned services and their
// copies. The store is looked up anew at each call, which lets the pages follow a change of the
// current logic module.
MonitorPageServices MonitorPageServices::Defaults(const ClientContext& context)
{
    MonitorPageServices s;
    s.context = &context;
    s.dataStore = [&context]() -> CDataCenter* {
        CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
        return logic != nullptr ? logic->GetDataCenter() : nullptr;
    };
    s.uploadScheme = [&context] { context.ConfigHandler()->UploadUserFile(0, nullptr, 0); };
    return s;
}

namespace monitorpages {

CMonitorRunState* MonitorRunOf(const MonitorPageServices& services)
{
    return services.context != nullptr ? &services.context->MonitorRun() : nullptr;
}

int Box(CWnd* owner, const Translator& translate, const std::string& text, UINT style)
{
    return ShowMessageBoxEx(owner, translate(text), translate("System Prompt"), style);
}

std::string Trimmed(const std::string& text)
{
    const char* space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    // For " Spaced " the first and last kept positions are 1 and 6, so six characters are taken.
    // The last search cannot fail, as a character to keep was already found.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

int ReadNumber(const std::string& text)
{
    // Where long has 64 bits the value may not fit an int, so it is held to plus or minus
    // 2147483647: "3000000000" gives 2147483647. Reading stops at the first other character, so
    // "12ab" gives 12.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > 2147483647L)
        return 2147483647;
    if (value < -2147483647L)
        return -2147483647;
    return static_cast<int>(value);
}

// True tells that the store was asked to run visit, not that visit found or changed anything.
bool WithScheme(const MonitorPageServices& services, const std::function<void(XMLMonitorSchemeParser&)>& visit)
{
    CDataCenter* store = services.dataStore ? services.dataStore() : nullptr;
    if (store == nullptr)
        return false;
    store->WithMonitorScheme(visit);
    return true;
}

std::string StreamText(const Translator& translate, int32_t streamType)
{
    return translate(streamType == 1 ? "Major" : "Accessory");
}

std::string CameraName(const MonitorPageServices& services, const std::string& id)
{
    if (services.cameraName)
        return services.cameraName(id);
    CDataCenter* store = services.dataStore ? services.dataStore() : nullptr;
    if (store == nullptr || id.empty())
        return {};
    char title[512] = {};
    if (store->GetTitle(id.c_str(), true, title, sizeof title) == 0)
        return title;
    // Empties the buffer again, so nothing the first lookup may have left is mixed into the
    // second; zero is the success code of both.
    title[0] = '\0';
    if (store->GetTitle(id.c_str(), false, title, sizeof title) == 0)
        return title;
    return {};
}

bool HasSubStream(const MonitorPageServices& services, const std::string& id)
{
    if (services.hasSubStream)
        return services.hasSubStream(id);
    CDataCenter* store = services.dataStore ? services.dataStore() : nullptr;
    if (store == nullptr || id.empty())
        return false;
    bool sub = false;
    store->WithResidentTree([&](RUDOrganization&) {
        auto info = std::make_unique<DEVICE_INFO>();
        // This return leaves the visitor, not the function; sub is then still false, so an unknown
        // id counts as having no sub stream.
        if (store->GetDeviceInfoOf(id.c_str(), true, info.get()) != 0 &&
            store->GetDeviceInfoOf(id.c_str(), false, info.get()) != 0)
            return;
        sub = info->node != nullptr && info->node->assiststream != 0;
    });
    return sub;
}

std::string StartText(int32_t beginTime)
{
    const time_t t = static_cast<time_t>(beginTime);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return {};
    char text[16];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

int32_t TodayAt(int hour, int minute)
{
    const time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 0;
    // Lets mktime work out daylight saving for the requested time. The flag copied from now could
    // be an hour off on the day the clocks change.
    local.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&local));
}

void SplitStartText(const std::string& text, int* hour, int* minute)
{
    // "20:05" splits at position 2 into 20 and 5. Without a colon the whole text is the hour and
    // the minute is 0; neither number is checked against a range here.
    const size_t colon = text.find(':');
    *hour = ReadNumber(text.substr(0, colon));
    *minute = colon == std::string::npos ? 0 : ReadNumber(text.substr(colon + 1));
}

void FitToTabArea(CWnd& page)
{
    CWnd* parent = page.GetParent();
    if (parent == nullptr)
        return;
    RECT client{};
    parent->GetClientRect(&client);
    RECT item{};
    auto* tabs = dynamic_cast<CTabCtrl*>(parent);
    // The page starts two pixels below the first tab, or at 2 when there are no tabs to clear.
    // With a 400 by 300 client area and a tab bottom of 24, it goes to 2, 26 with a size of 396 by
    // 272.
    const int top = tabs != nullptr && tabs->GetItemCount() > 0 && tabs->GetItemRect(0, &item) ? item.bottom + 2 : 2;
    if (client.right - 4 > 0 && client.bottom - top - 2 > 0)
        page.MoveWindow(2, top, client.right - 4, client.bottom - top - 2);
}

void RemoveTreeRow(CTreeCtrl& tree, HTREEITEM item, CListCtrl& contents,
                   const std::function<void(const std::string& name)>& show)
{
    // The neighbour has to be found before the delete, as the deleted row's handle can no longer
    // be used to search from.
    HTREEITEM neighbour = tree.GetNextSiblingItem(item);
    if (neighbour == nullptr)
        neighbour = tree.GetPrevSiblingItem(item);
    tree.DeleteItem(item);
    contents.DeleteAllItems();
    if (neighbour != nullptr) {
        tree.SelectItem(neighbour);
        show(tree.GetItemText(neighbour));
    }
}

}  // namespace monitorpages
