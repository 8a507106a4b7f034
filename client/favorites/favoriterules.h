// The favourites page's checks of a name typed over an item, without the page: the characters a
// name may not hold (the document is XML written by hand), and a folder's name, which may be
// neither empty nor its sibling's. Messages are untranslated. Plain data, any thread.
#pragma once

#include <string>

namespace favoriterules {

// Empty when the name may be given. folder: the item is a folder; siblingHasName: another folder
// beside it has the name (as stored).
std::string CheckName(const std::string& name, bool folder, bool siblingHasName);

}  // namespace favoriterules
