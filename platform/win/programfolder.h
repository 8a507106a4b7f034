// The program folder: the user's writable copy of the client's files ("Qel_Config.ini",
// "Language/", "Interface/", "ocx/", "log/", ...). It is $QEL_HOME when set, else
// $XDG_DATA_HOME/QelClient, else ~/.local/share/QelClient. It lives here, below the program and
// the libraries it loads, so that a control finds the host program's folder (never its own
// library's folder).
#pragma once

#include <string>

namespace qel {

// The folder with a trailing "/".
std::string ProgramFolder();
// The program folder followed by name ("Qel_Config.ini").
std::string ProgramFile(const std::string& name);

// Copies every file of the installed defaults that the program folder lacks (folders made 0700 when
// new; files the user has are never replaced). False when the folder could not be made or a file
// not copied; what was copied stays. Shared libraries (".so", the controls) are never copied: they
// are loaded from where they are installed.
bool SeedProgramFolder(const std::string& defaultsFolder, const std::string& programFolder);

}  // namespace qel
