// What the video window menu offers for the selected window besides "Window:%d": "MapToVMS" as
// the popup of the TV walls or, without any, a grey plain item; "SaveToFavorite"; "IVS Show"
// with "Show Rule" and "Show Locus" only for a window that is not idle and whose channel the IVS
// state knows for both overlays, each item checked while its overlay is shown. Plain data.
#pragma once

#include <cstddef>

namespace windowmenu {

// An overlay's display flag as the data store tells it.
enum class IvsFlag { Unknown, Off, On };

struct Facts {
    bool windowIdle = true;  // no record, or its state is 0
    size_t tvWalls = 0;      // entries of the client's TV-wall list
    IvsFlag rule = IvsFlag::Unknown;
    IvsFlag locus = IvsFlag::Unknown;
};

struct Items {
    bool mapToVmsPopup = false;  // false: "MapToVMS" is a grey plain item
    bool saveToFavorite = true;
    bool ivsShow = false;
    bool ruleChecked = false;
    bool locusChecked = false;
};

Items Decide(const Facts& facts);

}  // namespace windowmenu
