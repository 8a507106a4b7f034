// One analytics channel of the overlay: its rules by name and its tracked objects by id, with the two
// display switches, the decoder port its object data comes from and the windows that show it.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "logic/ivs/drawivsobject.h"
#include "logic/ivs/drawrule.h"

class CDrawIvsChnl : public CDrawBase {
public:
    static constexpr size_t kMaxObjects = 50;

    // Rules in name order (when shown), then objects in id order (when shown). flag 1 (live video) draws
    // objects and blinking; flag 0 draws the rules only, without blinking.
    void Draw(IDrawContext& dc, int flag) override;

    std::map<std::string, std::unique_ptr<CDrawRule>> rules;
    std::map<int32_t, CDrawIvsObject> objects;
    bool tracks = false;  // set once a line or region rule has been drawn
    int32_t port = -1;
    bool rulesShown = true;
    bool objectsShown = true;
    std::list<uint32_t> windows;
};
