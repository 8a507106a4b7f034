// Puts the information centre into the running client: it is made before the main window and
// handed to it in place of its empty frame; once the window runs, the centre and the information
// box receive the main window's information lines. The handling windows the centre's pages open
// are the hooks given here. UI thread only, but SignalDealReply.
#pragma once

#include <string>

#include "client/infocentre/infocentreservices.h"

class CAllInfoDlg;
class CQelClientDlg;
class IInfoLineSink;

class CInfoCentreWiring {
public:
    // Before the main window is made.
    explicit CInfoCentreWiring(CQelClientDlg& main, InfoCentreHooks hooks = {});
    CInfoCentreWiring(const CInfoCentreWiring&) = delete;
    CInfoCentreWiring& operator=(const CInfoCentreWiring&) = delete;

    // Once the main window is made: the centre and the information box (fallback when the bars
    // gave none) take the information lines.
    void Start(IInfoLineSink* fallback);
    // The handling windows the centre's pages open.
    void SetHooks(InfoCentreHooks hooks);
    // The centre, owned by the main window (null when it could not be made).
    CAllInfoDlg* Centre() const;
    // The answer of a handling request (the logic thread): signals the centre's reply.
    void SignalDealReply(int result, std::string text);

private:
    CQelClientDlg& main_;
    CAllInfoDlg* centre_ = nullptr;
};
