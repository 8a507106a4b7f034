// The client's login sequence over the logic module, one request at a time: CMS login, the
// user's groups, each group's organisation, each group's TV-wall organisation, the monitor
// scheme and six configuration documents. Each returned document is parsed where the client
// keeps it; a document that does not parse fails its step with result 7. Shared by qel-cli, the
// engine tests and the login window.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "logic/login/logicdriver.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/documents/xmlhistoryparser.h"
#include "model/documents/xmltvwallschemeparser.h"
#include "model/organization/tvwallorganization.h"

// Steps, in order; kLoginDone once every step passed.
enum LoginStep : int32_t {
    kLoginStepCms = 1,
    kLoginStepGroups = 2,
    kLoginStepOrganizations = 3,
    kLoginStepTvWallOrganizations = 4,
    kLoginStepMonitorScheme = 5,
    kLoginStepFirstDocument = 6,  // steps 6 to 11: one configuration document each
    kLoginDone = 12,
};

struct LoginSettings {
    std::string host;  // at most 19 characters
    int32_t port = 0;
    std::string user;      // at most 63 characters
    std::string password;  // at most 63 characters
    int32_t stepTimeoutMs = 20000;
    const std::atomic<bool>* cancel = nullptr;  // when set, no further step is sent
};

// What the login loads for the configuration of the client (the documents the data store does
// not keep): the favourites, the TV-wall alarm links, the TV-wall scheme, the TV-wall
// organisation of each group and, once the last group's has arrived, their merge (the first
// group's in id order, with the walls of the others added).
struct LoginDocuments {
    XMLHistoryParser favorites;
    XMLAlarmLinkTvWallParser tvWallAlarmLinks;
    XMLTVWallSchemeParser tvWallScheme;
    std::map<uint32_t, std::unique_ptr<TVWallOrganization>> tvWallOrganizations;  // by group id
    TVWallOrganization tvWalls;
    // Where the favourites, the TV-wall alarm links and the TV-wall scheme go instead of the
    // members above (the client's configuration); none: the members.
    XMLHistoryParser* favoritesTarget = nullptr;
    XMLAlarmLinkTvWallParser* tvWallAlarmLinksTarget = nullptr;
    XMLTVWallSchemeParser* tvWallSchemeTarget = nullptr;
};

struct LoginOutcome {
    int32_t step = kLoginStepCms;  // the step that failed, or kLoginDone
    bool timedOut = false;         // the step's answer did not come in time
    int32_t result = 0;            // the failing answer's result (after the document checks)
    int32_t error = 0;             // the server's status of a result 6 answer, else 0
    int32_t groups = 0;            // the user's groups
    bool cancelled = false;        // stopped by the cancel flag before the step was sent
    int32_t userId = 0;            // the logged-in user's id (slot 2 of the CMS login answer)

    bool Succeeded() const { return step == kLoginDone; }
};

// Runs the whole sequence; the data store's states and organisations are cleared first. The
// password is wiped from the request copies once sent.
LoginOutcome RunLoginSequence(LogicDriver& driver, const LoginSettings& settings, LoginDocuments* documents);

// "login failed at step S result R", with " error E" where the result carries the server's
// status (result 6); a time-out reads as result -1.
std::string LoginFailureText(const LoginOutcome& outcome);
