/*
 * Returns the page's two fixed texts as string literals, which callers must not free.
 */
#include "weblauncher/qelwebactivexproppage.h"

namespace qel::weblauncher {

const char* CQelWebActiveXPropPage::Caption()
{
    return "常规";
}

const char* CQelWebActiveXPropPage::StaticText()
{
    return "QelWebActiveX has no properties to set.";
}

}  // namespace qel::weblauncher
