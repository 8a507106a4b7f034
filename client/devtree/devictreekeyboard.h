// CDevicTreeKeyboard: the serial keyboard on the device tree: the selected alarm output opened,
// the digits that move through the trees and tabs. The panel keeps the state; this class holds
// the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/devtree/devictreedlg.h"

class CDevicTreeKeyboard {
public:
    explicit CDevicTreeKeyboard(CDevicTreeDlg& owner) : owner_(owner) {}

    void OpenSelectedAlarmOut();
    void SteerByKeyboard(int digit);

private:
    CDevicTreeDlg& owner_;
};
