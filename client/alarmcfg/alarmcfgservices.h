// What the alarm scheme dialog, the alarm configuration dialog and its pages reach beyond their
// own windows: the data store, the configuration handler's fetches and uploads, the scheme in
// force, the main window's schedule, the e-map's flashing and the alarm handler. Tests fill it
// with their own; DefaultAlarmConfigServices fills it from the running client. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/alarmcfg/alarmpageservices.h"
#include "client/alarmcfg/alarmschemefiles.h"
#include "client/alarmwnd/alarmmatrixsetdlg.h"
#include "logic/core/logicmessage.h"
#include "ui/toolkit/windowcodes.h"

class CAlarmSchemeInForce;
class CDataCenter;
class ClientContext;

struct AlarmConfigServices {
    // The client context the services were made from (null in a test that gives none).
    const ClientContext* context = nullptr;
    CDataCenter* store = nullptr;
    // The scheme in force; null keeps none.
    CAlarmSchemeInForce* schemeInForce = nullptr;
    // Fetches a part of a scheme into the data store and waits; 1 when it came.
    std::function<int(uint32_t schemeId, int part)> fetchPart;
    // Drops the scheme's parts from the data store and its fetch bookkeeping.
    std::function<void(uint32_t schemeId)> resetFetch;
    // Uploads a user document (1 global, 2 arming, 3 linkage, 4 the scheme list); 1 when taken.
    std::function<int(int kind, uint32_t schemeId)> upload;
    // The main window puts the scheme of the current time in force.
    std::function<void()> selectSchemeByTime;
    // The e-map window stops every flashing alarm of its map (when it exists).
    std::function<void()> stopMapFlash;
    // The alarm handler takes a record (2003: the configuration changed).
    std::function<void(const LOGIC_COMMAND& record)> pushAlarmRecord;
    // Minutes of the local day now (default: the clock's).
    std::function<int()> nowMinutes;
    // The program folder with its trailing separator (default: the context's; empty without one).
    std::function<std::string()> programFolder;
    // A line for the information centre (the main window's information text).
    std::function<void(const std::string& text)> addInformation;
    // AlarmMaxWindows and HideNoDeviceOrg, as the pages take them (AlarmPageServices).
    std::function<int()> maxWindows;
    std::function<bool()> hideEmptyDepartments;
    // The alarm-to-matrix settings dialog's own (its store is taken from above when none).
    CAlarmMatrixSetDlg::Services matrix;

    int Now() const;
    std::string ProgramFolder() const;
    // What the arming and linkage pages reach: the store, the upload and the information line.
    AlarmPageServices Pages() const;
};

// The running client's: the current logic module's data store, the configuration handler, the
// settings' scheme in force and the alarm handler. The schedule and the map are the wiring's.
AlarmConfigServices DefaultAlarmConfigServices(const ClientContext& context);
