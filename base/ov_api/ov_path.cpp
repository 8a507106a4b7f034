/*
 * Works on a copy, replacing characters one for one.
 */
#include "base/ov_api/ov_path.h"

std::string OV_NativePath(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}
