// What the configuration handler's files share: commands and the styles of its boxes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "logic/core/logicmessage.h"
#include "ui/toolkit/messagedlg.h"

namespace qel::config {

// Message box styles: OK with the exclamation icon, Yes/No with the question or exclamation icon.
inline constexpr unsigned int kStyleExclamation = 0x30;
inline constexpr unsigned int kStyleYesNoQuestion = 0x24;
inline constexpr unsigned int kStyleYesNoExclamation = 0x34;

// A command cleared to zero with its code and kind.
inline LOGIC_COMMAND NewCommand(int32_t id, int32_t kind = LK_REQUEST)
{
    LOGIC_COMMAND command;
    std::memset(&command, 0, sizeof(command));
    command.id = id;
    command.kind = kind;
    return command;
}

}  // namespace qel::config
