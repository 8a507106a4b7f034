// CKorvaneBlinker: the map control's blinking alarm marks. It owns the blink set (node key to the
// node that blinks and its map), the flash timer and the flash phase; it sets the blinking state
// of the shown map's records, makes the sub-map link on the way to a blinking node blink, and
// repaints the marks at every tick.
//
// Threads: the control's thread. The blink set has its own lock, taken before a node list's lock,
// never after it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/ov_api/ov_mutex.h"
#include "mapctrl/korvanenodes.h"
#include "mapctrl/korvaneview.h"
#include "platform/ui/cwnd.h"

class CKorvaneBlinker {
public:
    static constexpr UINT_PTR kFlashTimerId = 9;
    static constexpr UINT kFlashPeriodMs = 1000;

    // One blinking node.
    struct Entry {
        int type = 0;      // as the events name it
        int listType = 0;  // kNodeCamera or kNodeAlarmDev: the node list it is drawn from
        const void* node = nullptr;
        XMLMapItem* map = nullptr;
    };

    // window: the control (its timer and repaints); nodes and view: the shown map's records and
    // where they are drawn.
    CKorvaneBlinker(CWnd& window, CMapNodes& nodes, const CKorvaneView& view)
        : window_(window), nodes_(nodes), view_(view)
    {
    }
    CKorvaneBlinker(const CKorvaneBlinker&) = delete;
    CKorvaneBlinker& operator=(const CKorvaneBlinker&) = delete;

    // Starts key blinking (replacing its entry): its record on shownMap, or the link towards its
    // map, blinks; the timer starts when it is stopped.
    void Start(const std::string& key, const Entry& entry, XMLMapItem* shownMap);
    // Stops key blinking (every node when key is empty): 0, or -1 when it was not blinking. The
    // timer stops at its next tick that finds the set empty.
    int32_t Stop(const std::string& key, XMLMapItem* shownMap);
    // Empties the set (no record is reset).
    void Clear();
    // A tick of the timer: the marks of the blinking nodes on shownMap (or of their links)
    // repainted, the phase turned; an empty set stops the timer.
    void OnTimer(XMLMapItem* shownMap);
    void KillTimer();

    bool IsBlinking(const std::string& key);
    int FlashPhase() const { return m_nFlashPhase; }
    bool TimerRunning() const { return m_nFlashTimer != 0; }
    // The shown map's records whose keys blink are set blinking (state 3).
    void MarkBlinkingNodes();
    // Whether map, or a map below it, holds a blinking node (keys in domain's document).
    bool MapHasBlinkingNode(XMLMapItem* map, const XMLDomain* domain);
    // The state of the records of element (a node of type on elementMap) on shownMap: kind 3
    // blinking, 1 stopped (its mark repainted); the link on shownMap towards elementMap follows.
    // 0, or -1 for another kind, no element or a type without records.
    int SetNodeBlinkState(const void* element, XMLMapItem* elementMap, int type, int kind, XMLMapItem* shownMap);
    // The keys whose nodes lie in maps for which inDocument holds.
    std::vector<std::string> KeysWhere(const std::function<bool(XMLMapItem*)>& inDocument);
    // Points key's entry at its node again (after its document was replaced): rebind gets the
    // entry's list type and sets its node and map; false drops the entry.
    void Rebind(const std::string& key,
                const std::function<bool(int listType, const void** node, XMLMapItem** map)>& rebind);

private:
    // fn(link) on the sub-map link of shownMap through which map is reached, if there is one;
    // the link list's lock is held meanwhile.
    bool WithLinkTowards(XMLMapItem* map, XMLMapItem* shownMap, const std::function<void(MapLinkView&)>& fn);
    void InvalidateMark(int x, int y);

    CWnd& window_;
    CMapNodes& nodes_;
    const CKorvaneView& view_;
    OV_Mutex m_lockFlash;
    std::map<std::string, Entry> m_setFlash;  // guarded by m_lockFlash
    int m_nFlashPhase = 0;
    UINT_PTR m_nFlashTimer = 0;
};
