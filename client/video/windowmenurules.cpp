#include "client/video/windowmenurules.h"

namespace windowmenu {

Items Decide(const Facts& facts)
{
    Items items;
    items.mapToVmsPopup = facts.tvWalls > 0;
    // A channel the IVS state does not know for either overlay has no "IVS Show" at all.
    items.ivsShow = !facts.windowIdle && facts.rule != IvsFlag::Unknown && facts.locus != IvsFlag::Unknown;
    items.ruleChecked = items.ivsShow && facts.rule == IvsFlag::On;
    items.locusChecked = items.ivsShow && facts.locus == IvsFlag::On;
    return items;
}

}  // namespace windowmenu
