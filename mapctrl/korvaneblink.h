// CKorvaneBlinker: the map control's blinking alarm marks: the blink set, the nodes and sub-map
// links that blink, their marks repainted. The control keeps the set and its lock; this class
// holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapctrl/korvanectrl.h"

class CKorvaneBlinker {
public:
    explicit CKorvaneBlinker(CKorvaneCtrl& owner) : owner_(owner) {}

    void ClearBlinkSet();
    bool IsBlinking(const std::string& key);
    bool MapHasBlinkingNode(XMLMapItem* map);
    MapLinkView* FindLinkTowards(XMLMapItem* map);
    int SetNodeBlinkState(const void* element, XMLMapItem* elementMap, int type, int kind);
    void InvalidateMark(int x, int y);
    int32_t FlashInMap(int32_t type, const std::string& id);
    int32_t StopFlashInMap(const std::string& key);

private:
    CKorvaneCtrl& owner_;
};
