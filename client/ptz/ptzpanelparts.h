// What the PTZ panel and its roles share: the text of a preset or cruise entry, and whether a
// window plays live video.
#pragma once

#include <cstdio>
#include <string>

#include "client/video/wndvideoinfo.h"

namespace ptzpanel {

inline std::string EntryText(int number, const std::string& name)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d  %s", number, name.c_str());
    return text;
}

inline bool LiveKind(const WND_VIDEO_INFO* record)
{
    return record != nullptr && record->busy == 1 && (record->kind == 1 || record->kind == 3);
}

}  // namespace ptzpanel
