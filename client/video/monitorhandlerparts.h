// What the live-video handler and its roles share: the texts of its notices, the window count,
// the reopen delay, and small helpers for commands, texts and times.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"
#include "client/localdb/localdatabase.h"
#include "client/shell/clientcontext.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/uidepfun.h"
#include "client/video/drelmarctrl.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logicmessage.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "platform/ui/uithreadcheck.h"
#include "player/ovelaplayer.h"

namespace monitorparts {

// Window kinds of a live record.
enum LiveKind : int32_t { KIND_NONE = 0, KIND_LIVE = 1, KIND_ALARM = 2, KIND_PROJECT = 3, KIND_GROUP = 4 };

inline constexpr int kWindows = CVideoWindowRecords::kCount;
inline constexpr UINT kReopenDelayMs = 1000;

inline LOGIC_COMMAND NewCommand(int32_t id, int32_t kind)
{
    LOGIC_COMMAND c{};
    c.id = id;
    c.kind = kind;
    return c;
}

inline std::string Format(const std::string& format, std::initializer_list<std::string> args)
{
    // The texts carry only %s; each takes the next argument.
    std::string out;
    auto it = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            out += it != args.end() ? *it++ : std::string();
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// Local time as "%04d-%02d-%02d%02d:%02d:%02d" (no blank before the hour), the local files' form.
inline std::string RowTime(const std::tm& t)
{
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

inline std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

// The id of the department above a device of the organisation ("" when it has none).
inline std::string DepartmentIdOf(const RUDXmlNode* node)
{
    for (const RUDXmlNode* up = node != nullptr ? node->parent : nullptr; up != nullptr; up = up->parent) {
        if (up->nodeType == RUD_NODE_DEPARTMENT) {
            return std::to_string(static_cast<const RUDDepartment*>(up)->id);
        }
    }
    return {};
}

inline bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(OV_NativePath(path).c_str(), &st) == 0;
}

}  // namespace monitorparts
