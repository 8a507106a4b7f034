// CDevicTreeOpener: opening video from the device tree: a camera, a device's channels, a
// department, the selection, a favourite the search found, with a stream type, into the grid's
// windows, with the checks before each; the alarm output the keyboard opens; the camera item
// selected from outside. It keeps the decoder output chosen in the organisation tree (direct
// matrix output sends opened cameras there). It reaches the panel through IDevicTreeHost. UI
// thread only.
#pragma once

#include <string>

#include "client/devtree/devictreehost.h"
#include "client/devtree/devictreerules.h"

class CDevicTreeOpener {
public:
    explicit CDevicTreeOpener(IDevicTreeHost& host) : host_(host) {}

    void OpenCamera(const std::string& id, bool isDevice, const std::string& title, int window, int stream = 0);
    int OpenFromTree(HTREEITEM item, int window, int treeKind, int switchToOutput);
    int OpenAllChannels(HTREEITEM deviceItem, int* window, int lastWindow);
    int OpenDepartment(HTREEITEM item, int* window, int lastWindow, int enabled);
    void OpenSelected();
    void OpenWithStream(int streamType);
    // A favourite the search found, opened in window (a running monitor project refuses).
    void OpenFavorite(const std::string& id, bool isDevice, const std::string& title, int window);
    // The selected item of the alarm-output tree, an alarm output of a device, is opened
    // (alarm-output control 1).
    void OpenSelectedAlarmOut();
    void OnOrganizationDblClick(HTREEITEM item);
    void OnResultDblClick(HTREEITEM item);
    void SelectCameraItem(const std::string& cameraId, bool isDevice);

    // The organisation tree's selection changed (direct matrix output on): an output of a decoder
    // becomes the marked target, bold and red, and the one marked before goes back.
    void OnOrganizationSelChanged(HTREEITEM item);
    const std::string& SelectedDecoder() const { return decoderId_; }

private:
    int OpenAllChannelsIn(CMyTreeCtrl& tree, HTREEITEM deviceItem, int* window, int lastWindow);
    // The checks before a camera opens; a refusal is shown (in a box or as the window's text).
    bool Allowed(const DevicTreeRules::Open& open);
    int SelectedWindow() const;
    bool DirectMatrix() const;

    IDevicTreeHost& host_;
    // The decoder output chosen as the target of direct matrix output.
    std::string decoderId_;
    int decoderChannel_ = 0;
};
