// CDevicTreeOpener: opening video from the device tree: a camera, a device's channels, a
// department, the selection, with a stream type, into the grid's windows; the camera item
// selected from outside. The panel keeps the state; this class holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/devtree/devictreedlg.h"
#include "client/devtree/devictreerules.h"

class CDevicTreeOpener {
public:
    explicit CDevicTreeOpener(CDevicTreeDlg& owner) : owner_(owner) {}

    void OpenCamera(const std::string& id, bool isDevice, const std::string& title, int window, int stream = 0);
    int OpenFromTree(HTREEITEM item, int window, int treeKind, int switchToOutput);
    int OpenAllChannels(HTREEITEM deviceItem, int* window, int lastWindow);
    int OpenAllChannelsIn(CMyTreeCtrl& tree, HTREEITEM deviceItem, int* window, int lastWindow);
    int OpenDepartment(HTREEITEM item, int* window, int lastWindow, int enabled);
    void OpenSelected();
    void OpenWithStream(int streamType);
    void SelectCameraItem(const std::string& cameraId, bool isDevice);

private:
    // The checks before a camera opens; a refusal is shown (in a box or as the window's text).
    bool Allowed(const DevicTreeRules::Open& open);

    CDevicTreeDlg& owner_;
};
