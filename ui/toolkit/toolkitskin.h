// Sets the toolkit up from an interface set: the shared frame skin, the shared colours, the
// message box's buttons and skin folder. The client calls it once at start-up. UI thread only.
#pragma once

#include <string>

namespace qel::toolkit {

// root ends with a separator; setFolder is "Interface\<set name>".
void LoadToolkitSkin(const std::string& root, const std::string& setFolder);

}  // namespace qel::toolkit
