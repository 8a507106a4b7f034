/*
 * Tests a typed name against the forbidden characters in a fixed order and returns the first
 * complaint only.
 */
#include "client/favorites/favoriterules.h"

namespace favoriterules {

std::string CheckName(const std::string& name, bool folder, bool siblingHasName)
{
    if (name.find('&') != std::string::npos)
        return "The name can't include char of '&'!";
    if (name.find('\'') != std::string::npos)
        return "The name can't include char of '''!";
    if (name.find('"') != std::string::npos)
        return "The name can't include char of '\"'!";
    if (name.find_first_of("<>") != std::string::npos)
        return "The name can't include char of < or >!";
    // A camera's name passes here even when empty or already taken; the two checks below are for
    // folders.
    if (!folder)
        return {};
    if (name.empty())
        return "The name can't be empty!";
    if (siblingHasName)
        return "The same name is exist!";
    return {};
}

}  // namespace favoriterules
