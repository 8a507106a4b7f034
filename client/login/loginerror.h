// The texts of a failed login: by the step that timed out, else by the failing answer's result and
// the server's error number. Each text is translated before it is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

using TranslateText = std::function<std::string(const std::string&)>;

// step 1..11; timedOut: the step's answer did not come; result: the answer's result (6: the
// server refused with error); error: the server's error number of a result 6 answer.
std::string LoginErrorText(int32_t step, bool timedOut, int32_t result, int32_t error, const TranslateText& translate);
