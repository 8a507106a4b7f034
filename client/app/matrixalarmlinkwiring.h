// Puts the TV-wall alarm-link page and its editor into the running client: the services the page
// is made with (the client's document, walls, upload, data store, and the publishing of the alarm
// processor's snapshot with the mission the time of day puts in force), the main window's
// TV-wall drop hooks for the alarm-link flag (a mapped-tree item dropped on the editor's grid),
// the configuration handler's TV-wall reload, and the main window's emptying and refilling of the
// organisation panels (the editor's mapped tree and the picker's trees). The sheet makes the page; `Attach` is called
// with it and `Detach` before it goes. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "client/tvwall/matrixalarmlinkservices.h"
#include "platform/ui/wintypes.h"

class CMatrixAlarmLinkTaskPage;
class CQelClientDlg;

// The page's services in the running client.
MatrixAlarmLinkServices AppMatrixAlarmLinkServices();

// Chooses the TV-wall alarm-link mission the time of day puts in force and publishes the document
// and its id for the alarm processor.
void PublishTvWallAlarmLinks();

class CMatrixAlarmLinkWiring {
public:
    explicit CMatrixAlarmLinkWiring(CQelClientDlg& main) : main_(main) {}
    ~CMatrixAlarmLinkWiring() { Detach(); }
    CMatrixAlarmLinkWiring(const CMatrixAlarmLinkWiring&) = delete;
    CMatrixAlarmLinkWiring& operator=(const CMatrixAlarmLinkWiring&) = delete;

    // The hooks for the alarm-link flag reach the page's editor; hooks for other drops and the
    // TV-wall reload are handed on to what was there before.
    void Attach(CMatrixAlarmLinkTaskPage* page);
    void Detach();

private:
    CQelClientDlg& main_;
    CMatrixAlarmLinkTaskPage* page_ = nullptr;
    // What the hooks were before Attach; Detach puts them back.
    std::function<std::string(bool, POINT)> hitTestBefore_;
    std::function<void(bool, WPARAM, const std::string&)> dropBefore_;
    std::function<void()> reloadBefore_;
    std::function<void()> clearPanelsBefore_;
    std::function<void()> reloadPanelsBefore_;
};
