// What the simulated servers' control lines share.
#pragma once

#include <map>
#include <sstream>
#include <string>

// "KEY VALUE" from the rest of a control line: sets the key's value, or forgets the key where the
// value is "-". False when either word is missing.
inline bool SetOrForgetControl(std::istringstream& words, std::map<std::string, std::string>* values)
{
    std::string key;
    std::string value;
    if (!(words >> key >> value)) {
        return false;
    }
    if (value == "-") {
        values->erase(key);
    } else {
        (*values)[key] = value;
    }
    return true;
}
