// CKorvanePopups: the map control's two popups, the device tree and the overview: made as the
// control's children, filled, placed and shown. The control keeps them; this class holds the
// code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapctrl/korvanectrl.h"

class CKorvanePopups {
public:
    explicit CKorvanePopups(CKorvaneCtrl& owner) : owner_(owner) {}

    // Builds the frames' skin and (again) both popups as children of the control.
    void CreatePopups();
    // Before a model is rebuilt or cleared: the overview hidden with its button home, the tree
    // and its records emptied.
    void ResetPopups();
    // The tree emptied and filled again from the own root map.
    void FillNodeList();
    // The overview takes the current picture; hide: a visible overview is hidden, its button home.
    void GiveBreviewPicture(bool hide);
    void PlaceBreview(const RECT& client);
    void ShowBreview(bool show);
    void ShowNodeList(bool show);
    int GetViewGeometry(SIZE* zoomed, POINT* origin, SIZE* client) const;
    void CenterViewOn(int x, int y);

private:
    CKorvaneCtrl& owner_;
};
