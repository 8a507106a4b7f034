// The client's state apart from its settings (CClientConfig holds the settings file's values):
// one object each, owned here together and handed to the parts through the client context
// (ClientContext::AlarmVideos(), ...), never reached as a global by a panel. The program's state
// is made on first use and lasts until ReleaseProgramShell(); a test's or tool's comes with its
// own context (OwnedClientContext). The holder only owns the objects; each keeps its own threading
// rules (see its header).
#pragma once

#include <functional>
#include <utility>

#include "client/shell/alarmschemeinforce.h"
#include "client/shell/alarmvideorecords.h"
#include "client/shell/clientlogfile.h"
#include "client/shell/globalalarmswitch.h"
#include "client/shell/inforecords.h"
#include "client/shell/logiccopies.h"
#include "client/shell/logicmodules.h"
#include "client/shell/loginidentity.h"
#include "client/shell/monitorrunstate.h"
#include "client/shell/organizationcopy.h"
#include "client/shell/requestnumbers.h"
#include "client/shell/streamchoice.h"
#include "client/shell/tvwalldocuments.h"
#include "client/shell/userdatabase.h"
#include "model/documents/xmlhistoryparser.h"

struct ClientState {
    // The local database opens for the login's server address and user id.
    ClientState() : userDataBase([this] { return CUserDataBase::Login{login.ServerAddress(), login.UserId()}; }) {}
    ClientState(const ClientState&) = delete;
    ClientState& operator=(const ClientState&) = delete;

    // The client's file log, registered with the process logger while it lives.
    CClientLogFile logFile;
    // Who is logged in where (UI thread).
    CLoginIdentity login;
    // The copies of the requests the main window sent and of the events posted to it (own locks).
    CLogicCopies logicCopies;
    // An alarm's linked live video waiting for the alarm video window (own lock).
    CAlarmVideoRecords alarmVideos;
    // The information centre's records (UI thread).
    CInfoRecords infoRecords;
    // The user's favourites (read at login, edited by the favourites page; UI thread).
    XMLHistoryParser favorites;
    // The alarm scheme in force (UI thread).
    CAlarmSchemeInForce alarmSchemeInForce;
    // The monitor project or task that runs and the task editor's flag (UI thread).
    CMonitorRunState monitorRun;
    // The global alarm switch (set on the UI thread, read by the alarm processor).
    CGlobalAlarmSwitch globalAlarm;
    // The choice of a live window's stream and its window-area provider (UI thread).
    CStreamChoice streamChoice;
    // The one counter of request numbers (any thread).
    CRequestNumbers requestNumbers;
    // The copy of the data store's organisation tree (UI thread).
    COrganizationCopy organizationCopy;
    // The TV-wall documents, organisations, decoder windows in use and mission in force.
    CTvWallDocuments tvWalls;
    // The local database of the login's server and user, and the next download file index.
    CUserDataBase userDataBase;
    // The logic modules: the last member, so that they stop before the stores they fill go.
    CLogicModules logicModules;
};

// The program's state, made on first use.
ClientState& ProgramState();
// Forgets the program's state; the next ProgramState() makes it afresh.
void ReleaseProgramState();
