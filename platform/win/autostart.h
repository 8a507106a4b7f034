// Start with the desktop session: an XDG autostart entry ($XDG_CONFIG_HOME/autostart/NAME.desktop).
#pragma once

#include <string>
#include <vector>

namespace qel {

// Writes the entry that starts program with args at log-in; false when it can't be written.
bool SetAutostart(const std::string& name, const std::string& program, const std::vector<std::string>& args);
// Removes the entry; true when there is none afterwards.
bool RemoveAutostart(const std::string& name);
bool HasAutostart(const std::string& name);
// Where the entry lives.
std::string AutostartPath(const std::string& name);

}  // namespace qel
