// The alarm handling dialogs in the main window's reach: the CMS's answer to a handling request
// (the configuration handler's hook, on the logic thread) signals the handling reply, and the
// playback record list's "Alarm Confirm" and the information centre's pages open the single or the
// multiple handling dialog over their alarm rows and records, and the centre's analytics alarms
// open the IVS alarm picture window. The reply is the information centre's once the centre hands it over
// (SetReply); until then this wiring keeps one of its own. UI thread only, except the hook.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/infocentre/infocentreservices.h"
#include "client/infocentre/infodealdlg.h"
#include "client/infocentre/infodealreply.h"

class CQelClientDlg;
class CShowIvsAlarmPicDlg;
class CWnd;

// The dialogs' services over the main window: its SendCommand, the operator "%s(%s)" of the
// logged-in user and the local address, its information line and the [TimeOutSet] wait.
InfoDealServices MainWindowInfoDealServices(CQelClientDlg& main, int timeOutIndex);

// The record list's "Alarm Confirm" over its selected alarm rows: one row opens the single dialog
// (description: the row's handling text), several the multiple one (numbers joined by ","). True
// on OK with the text the rows take: the whole handling text (one row) or the new line (several).
bool ConfirmAlarmLogRows(const std::vector<const ALARM_RECORD_ENTRY*>& alarms, const std::string& numbers,
                         const std::string& description, std::string* text, CInfoDealReply* reply,
                         const InfoDealServices& single, const InfoDealServices& multiple, CWnd* parent);

class CInfoDealWiring {
public:
    explicit CInfoDealWiring(CQelClientDlg& main);
    ~CInfoDealWiring();
    CInfoDealWiring(const CInfoDealWiring&) = delete;
    CInfoDealWiring& operator=(const CInfoDealWiring&) = delete;

    void Start();
    void Stop();
    // The reply the dialogs wait on (the information centre's when set; null: this wiring's own).
    void SetReply(CInfoDealReply* reply) { reply_ = reply != nullptr ? reply : &ownReply_; }
    CInfoDealReply& Reply() { return *reply_; }
    // The information centre's handling windows: the single and the multiple handling dialog over
    // the centre's records (waiting on the centre's reply) and the IVS alarm picture window.
    InfoCentreHooks CentreHooks();
    // The playback record list's hook.
    bool ConfirmAlarms(const std::vector<const ALARM_RECORD_ENTRY*>& alarms, const std::string& numbers,
                       const std::string& description, std::string* text);

private:
    CQelClientDlg& main_;
    bool started_ = false;
    CInfoDealReply ownReply_;
    CInfoDealReply* reply_ = &ownReply_;
    std::unique_ptr<CShowIvsAlarmPicDlg> ivsPicture_;  // made the first time an IVS alarm is opened
};
