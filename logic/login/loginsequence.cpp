/*
 * Runs the login as a fixed chain of requests, each sent through one driver and judged before the
 * next goes out. Run builds the commands; Step sends one, passes file answers to the check
 * functions and decides whether the chain goes on. A check can turn a good answer into a failing
 * one before Step judges it. File bodies travel through the data store under a key that the answer
 * carries. The user's groups must have arrived before the two per-group loops, which read them
 * from the store.
 */
#include "logic/login/loginsequence.h"

#include <cstdio>
#include <cstring>

#include "base/ov_api/ov_string.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/records.h"
#include "model/datastore/datacenter.h"
#include "protocol/rud/rudstatus.h"

namespace {

// The server's status for "no such data"; from the TV-wall step on it counts as success.
constexpr int32_t kStatusNoData = CMS_ERROR_NOT_FOUND;

// Steps 6 to 11, in order.
const char* const kDocuments[] = {"MatrixMonitorScheme.xml", "MatrixAlarmLink.xml", "alarmScheme.xml", "audio.xml",
                                  "alarmMatrix.xml",         "favorite.xml"};

// Fields a step does not write stay zero, as the whole record is cleared before the id is set.
LOGIC_COMMAND Command(int32_t id)
{
    LOGIC_COMMAND c;
    std::memset(&c, 0, sizeof(c));
    c.id = id;
    return c;
}

// Parses a document body where the client keeps it: 0, or -1 when it does not parse or the name
// is none of the six.
int ParseDocument(CDataCenter* store, LoginDocuments* documents, const char* name, const char* text)
{
    if (std::strcmp(name, "alarmScheme.xml") == 0) {
        int result = -1;
        // The lambda's parameter hides the outer documents, so the scheme goes into the data
        // store's set; result turns 0 only when ParseString reports 0.
        store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& documents) {
            result = documents.scheme.ParseString(text) == 0 ? 0 : -1;
        });
        return result;
    }
    if (std::strcmp(name, "audio.xml") == 0)
        return store->m_audioConfig.ParseString(text) == 0 ? 0 : -1;
    if (std::strcmp(name, "alarmMatrix.xml") == 0) {
        int result = -1;
        store->WithAlarmMatrix([&](XMLAlarmMatrixParser& matrix) { result = matrix.ParseString(text) == 0 ? 0 : -1; });
        return result;
    }
    if (std::strcmp(name, "favorite.xml") == 0) {
        // Its result does not fail the login.
        (documents->favoritesTarget ? *documents->favoritesTarget : documents->favorites).ParseString(text);
        return 0;
    }
    if (std::strcmp(name, "MatrixAlarmLink.xml") == 0) {
        XMLAlarmLinkTvWallParser& links =
            documents->tvWallAlarmLinksTarget ? *documents->tvWallAlarmLinksTarget : documents->tvWallAlarmLinks;
        return links.ParseString(text) == 0 ? 0 : -1;
    }
    if (std::strcmp(name, "MatrixMonitorScheme.xml") == 0) {
        XMLTVWallSchemeParser& scheme =
            documents->tvWallSchemeTarget ? *documents->tvWallSchemeTarget : documents->tvWallScheme;
        return scheme.ParseString(text) == 0 ? 0 : -1;
    }
    return -1;
}

// A document answer: the body kept under its file key is parsed and then removed from the store.
void CheckDocument(CDataCenter* store, LoginDocuments* documents, const char* name, LOGIC_MESSAGE* answer)
{
    if (answer->result != LR_OK)
        return;
    const int32_t fileKey = records::CmsDataFile::Read(*answer).fileKey;
    SERVER_FILE_BODY body;
    // A missing body fails the step here, while a TV-wall organisation answer without one stays
    // good.
    if (store->GetServerFileData(fileKey, &body) != 0) {
        answer->result = LR_BAD_PARAM;
        return;
    }
    // An empty body passes without being parsed. A parse failure only changes the result, so the
    // removal below still runs and the body does not stay in the store.
    if (body.length > 0 && body.data != nullptr && ParseDocument(store, documents, name, body.data.get()) != 0)
        answer->result = LR_BAD_ANSWER;
    store->RemoveServerFileData(fileKey);
}

// A TV-wall organisation answer: the body kept under its file key (with its terminating zero) is
// parsed into the group's organisation and removed from the store.
void CheckTvWallOrganization(CDataCenter* store, LoginDocuments* documents, LOGIC_MESSAGE* answer)
{
    if (answer->result != LR_OK)
        return;
    const records::CmsTvWallFile file = records::CmsTvWallFile::Read(*answer);
    const auto fileKey = static_cast<int32_t>(file.fileKey);
    SERVER_FILE_BODY body;
    if (store->GetServerFileData(fileKey, &body) != 0)
        return;
    // A length of 1 is the terminating zero alone: nothing is parsed and the group gets no entry.
    if (body.length != 1 && body.data != nullptr) {
        // Parsed into a new object that enters the map only on success, so a document that fails
        // to parse leaves no half-filled organisation there.
        auto organization = std::make_unique<TVWallOrganization>();
        if (organization->Parse(body.data.get()) == 0)
            documents->tvWallOrganizations[static_cast<uint32_t>(file.groupId)] = std::move(organization);
        else
            answer->result = LR_BAD_ANSWER;
    }
    store->RemoveServerFileData(fileKey);
}

// The merged TV-wall organisation: a copy of the first group's, the others merged into it.
void RebuildTvWalls(LoginDocuments* documents)
{
    // Starts from nothing, so groups merged earlier are not added again. The map runs by ascending
    // id, whatever order the answers came in: with groups 7 and 3, group 3 is copied and 7 merged
    // into it.
    documents->tvWalls.Clear();
    bool first = true;
    for (const auto& group : documents->tvWallOrganizations) {
        if (first)
            documents->tvWalls.CopyFrom(group.second.get());
        else
            documents->tvWalls.Merge(group.second.get());
        first = false;
    }
}

class LoginRun {
public:
    LoginRun(LogicDriver& driver, const LoginSettings& settings, LoginDocuments* documents)
        : driver_(driver), settings_(settings), documents_(documents), store_(driver.Store())
    {
    }

    LoginOutcome Run()
    {
        // Results of an earlier login go first: the merge takes whatever the map holds, so an
        // organisation left from another user's groups would end up in tvWalls.
        store_->ClearStatus();
        store_->ClearOrganizations();
        store_->ClearOrganizationIndex();
        documents_->tvWallOrganizations.clear();
        documents_->tvWalls.Clear();

        LOGIC_COMMAND login = Command(LOT_Cms_Login);
        records::CmsLogin{.port = settings_.port,
                          .address = settings_.host,
                          .userName = settings_.user,
                          .password = settings_.password}
            .Write(login);
        const bool loggedIn = Step(kLoginStepCms, login);
        std::memset(&login, 0, sizeof(login));
        if (!loggedIn || !Step(kLoginStepGroups, Command(LOT_Cms_GetUserGroups)))
            return outcome_;

        // With no groups both loops are skipped, tvWalls stays as cleared above and the login goes
        // on with the monitor scheme.
        outcome_.groups = store_->UserGroupCount();
        for (int32_t g = 0; g < outcome_.groups; ++g) {
            LOGIC_COMMAND c = Command(LOT_Cms_GetOrganization);
            records::CmsGroupFile{.groupId = store_->UserGroupAt(g)}.Write(c);
            if (!Step(kLoginStepOrganizations, c))
                return outcome_;
        }
        for (int32_t g = 0; g < outcome_.groups; ++g) {
            LOGIC_COMMAND c = Command(LOT_Cms_GetTvWallOrganization);
            // Step reads groupIndex back from the command to spot the last group: with 3 groups,
            // index 2 gives 2 + 1 == 3.
            records::CmsGroupFile{.groupId = store_->UserGroupAt(g), .groupIndex = g}.Write(c);
            if (!Step(kLoginStepTvWallOrganizations, c))
                return outcome_;
        }
        if (!Step(kLoginStepMonitorScheme, Command(LOT_Cms_GetMonitorScheme)))
            return outcome_;
        int32_t step = kLoginStepFirstDocument;
        for (const char* name : kDocuments) {
            LOGIC_COMMAND c = Command(LOT_Cms_LoadData);
            records::CmsDataFile{.fileName = name}.Write(c);
            // The position in kDocuments fixes the step number a failure reports: audio.xml, the
            // fourth name, runs as step 9.
            if (!Step(step++, c))
                return outcome_;
        }
        outcome_.step = kLoginDone;
        return outcome_;
    }

private:
    // One request of a step: true when it passed.
    bool Step(int32_t step, const LOGIC_COMMAND& command)
    {
        // Set before anything can fail, so a cancelled or timed-out outcome also names its step.
        outcome_.step = step;
        if (settings_.cancel != nullptr && settings_.cancel->load()) {
            outcome_.cancelled = true;
            return false;
        }
        LOGIC_MESSAGE answer;
        if (!driver_.Ask(command, settings_.stepTimeoutMs, &answer)) {
            outcome_.timedOut = true;
            return false;
        }
        // The checks come before the result is judged because they may change it. The temporary
        // behind c_str() lives until the call has returned.
        if (command.id == LOT_Cms_LoadData)
            CheckDocument(store_, documents_, records::CmsDataFile::Read(command).fileName.c_str(), &answer);
        else if (command.id == LOT_Cms_GetTvWallOrganization) {
            CheckTvWallOrganization(store_, documents_, &answer);
            if (answer.result == LR_OK && records::CmsGroupFile::Read(command).groupIndex + 1 == outcome_.groups)
                RebuildTvWalls(documents_);
        }
        if (answer.result == LR_OK) {
            if (command.id == LOT_Cms_Login)
                outcome_.userId = records::CmsLoginAnswer::Read(answer).loginId;
            return true;
        }
        const int32_t status = records::AnswerStatus::Read(answer).status;
        if (step >= kLoginStepTvWallOrganizations && answer.result == LR_HTTP_STATUS && status == kStatusNoData)
            return true;
        outcome_.result = answer.result;
        outcome_.error = answer.result == LR_HTTP_STATUS ? status : 0;
        return false;
    }

    LogicDriver& driver_;
    const LoginSettings& settings_;
    LoginDocuments* documents_;
    CDataCenter* store_;
    LoginOutcome outcome_;
};

}  // namespace

LoginOutcome RunLoginSequence(LogicDriver& driver, const LoginSettings& settings, LoginDocuments* documents)
{
    return LoginRun(driver, settings, documents).Run();
}

std::string LoginFailureText(const LoginOutcome& outcome)
{
    // The longest text needs 70 bytes: 36 fixed characters, three numbers of up to 11 and the
    // terminating zero.
    char text[96];
    // Tested first, as a time-out leaves result at 0.
    if (outcome.timedOut)
        std::snprintf(text, sizeof(text), "login failed at step %d result -1", outcome.step);
    else if (outcome.result == LR_HTTP_STATUS)
        std::snprintf(text, sizeof(text), "login failed at step %d result %d error %d", outcome.step, outcome.result,
                      outcome.error);
    else
        std::snprintf(text, sizeof(text), "login failed at step %d result %d", outcome.step, outcome.result);
    return text;
}
