// The program folder: the user's writable copy of the client's files ("Qel_Config.ini",
// "Language/", "Interface/", "log/", ...). It is $QEL_HOME when set, else
// $XDG_DATA_HOME/QelClient, else ~/.local/share/QelClient.
#pragma once

#include <string>

namespace qel::client {

// The folder with a trailing "/".
std::string ProgramFolder();
// The program folder followed by name ("Qel_Config.ini").
std::string ProgramFile(const std::string& name);

}  // namespace qel::client
