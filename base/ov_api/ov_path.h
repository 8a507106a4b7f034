// Paths are written with "\" throughout the system's texts and settings ("log\QelClient");
// this turns them into the "/" paths of this platform.
#pragma once

#include <string>
#include <string_view>

std::string OV_NativePath(std::string_view path);
