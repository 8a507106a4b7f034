// CConfigHandler: the user documents that wait for the server's answer: the parts of an alarm
// scheme, the uploads of the user's documents and the password change.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/log/clogger.h"
#include "client/config/confighandler.h"
#include "client/config/confighelpers.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "client/shell/uidepfun.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/messagedlg.h"

using namespace qel::config;

namespace {

constexpr int kUserFileBufferSize = 1048576;

// The server's reasons a password change was refused.
constexpr int32_t kPasswordInvalidOld = 424;
constexpr int32_t kPasswordNotWritten = 530;

const char* PartFileName(int part)
{
    switch (part) {
        case 1:
            return "global.xml";
        case 2:
            return "enable.xml";
        case 3:
            return "link.xml";
        default:
            return nullptr;
    }
}

int PartOfFileName(const char* name)
{
    for (int part = 1; part <= 3; ++part) {
        if (std::strcmp(name, PartFileName(part)) == 0)
            return part;
    }
    return 0;
}

struct UploadKind {
    const char* name;      // document name; none for the monitor scheme and the alarm-scheme parts
    const char* tooLarge;  // message when the text does not fit
    const char* failed;    // message when the answer fails; none for no message
};

const UploadKind kUploadKinds[] = {
    {nullptr, nullptr, "Upload failed!"},
    {"global.xml", "Alarm global config is too large to serialize!", "Upload alarm global config failed!"},
    {"enable.xml", "Alarm enable config is too large to serialize!", "Upload alarm enable config failed!"},
    {"link.xml", "Alarm link config is too large to serialize!", "Upload alarm link config failed!"},
    {"alarmScheme.xml", "Alarm scheme is too large to serialize!", "Upload alarm scheme failed!"},
    {"audio.xml", "Audio broadcast group config is too large to serialize!", "Upload failed!"},
    {"alarmMatrix.xml", "Alarm matrix config is too large to serialize!", "Upload failed!"},
    {nullptr, nullptr, nullptr},
    {"favorite.xml", "New user favorite is too large to upload to server!", nullptr},
    {"MatrixMonitorScheme.xml", "Matrix Monitor Scheme is too large to serialize!", nullptr},
    {"MatrixAlarmLink.xml", "Matrix AlarmLink Scheme is too large to serialize!", nullptr},
};

}  // namespace

int CConfigHandler::PartState(uint32_t key)
{
    std::lock_guard lock(partLock_);
    auto it = partStates_.find(key);
    return it == partStates_.end() ? 0 : it->second;
}

int CConfigHandler::SchemeProgress(uint32_t schemeId)
{
    std::lock_guard lock(partLock_);
    auto it = schemeProgress_.find(schemeId);
    return it == schemeProgress_.end() ? 0 : it->second;
}

void CConfigHandler::ResetAlarmSchemeFetch(uint32_t schemeId)
{
    if (CDataCenter* store = Store())
        store->RemoveSchemeDocuments(static_cast<int32_t>(schemeId));
    std::lock_guard lock(partLock_);
    for (uint32_t part = 1; part <= 3; ++part)
        partStates_.erase(schemeId * 10 + part);
    schemeProgress_.erase(schemeId);
}

int CConfigHandler::FetchAlarmScheme(uint32_t schemeId, int part, bool wait, bool showErrors, int)
{
    if (schemeId == 0)
        return 0;
    const uint32_t key = schemeId * 10 + static_cast<uint32_t>(part);
    uint32_t otherScheme = 0;
    {
        std::lock_guard lock(partLock_);
        if (!partStates_.empty()) {
            if (partStates_.count(key) != 0)
                return 0;
            if (partStates_.begin()->first / 10 != schemeId)
                otherScheme = partStates_.begin()->first / 10;
        }
    }
    if (otherScheme != 0)
        ResetAlarmSchemeFetch(otherScheme);
    bool first = false;
    {
        std::lock_guard lock(partLock_);
        partStates_[key] = 1;
        auto it = schemeProgress_.find(schemeId);
        int value = 31;
        if (it != schemeProgress_.end())
            value = (it->second / 10) * 10 + it->second % 10 + 1;
        schemeProgress_[schemeId] = value;
        first = value % 10 == 1;
    }
    if (first) {
        char line[512];
        std::snprintf(line, sizeof(line), Tr("Fetching alarm scheme:%s ").c_str(), SchemeName(schemeId).c_str());
        AddInfoLine(line);
    }
    const char* file = PartFileName(part);
    if (file == nullptr)
        return 0;
    LOGIC_COMMAND command = NewCommand(LOT_Cms_LoadData);
    std::snprintf(command.text1, sizeof(command.text1), "%" PRIu32 "-%s", schemeId, file);
    if (!wait) {
        Send(command);
        return 1;
    }
    {
        std::lock_guard lock(answerLock_);
        waiting_ = 1;
    }
    Send(command);
    LOGIC_COMMAND answer{};
    const bool came = WaitAnswer(command.seq, TimeOutOf(TO_Get_Alarm_Cfg), &answer);
    {
        std::lock_guard lock(answerLock_);
        waiting_ = 0;
    }
    if (came && answer.result == 0)
        return 1;
    if (showErrors)
        ShowBox(came ? "Failed to get alarm config!" : "Timeout to get alarm config!", kStyleExclamation);
    return 0;
}

void CConfigHandler::OnAlarmSchemeAnswer(LOGIC_COMMAND answer)
{
    CDataCenter* store = Store();
    if (answer.result == 0 && store != nullptr) {
        SERVER_FILE_BODY body;
        const int32_t bodyKey = answer.param[0];
        if (store->GetServerFileData(bodyKey, &body) != 0) {
            answer.result = 1;
        } else {
            const char* dash = std::strchr(answer.text1, '-');
            const uint32_t schemeId =
                dash != nullptr ? static_cast<uint32_t>(std::strtoul(answer.text1, nullptr, 10)) : 0;
            const int part = dash != nullptr && dash - answer.text1 < 16 ? PartOfFileName(dash + 1) : 0;
            if (part != 0) {
                const char* text = body.data != nullptr ? body.data.get() : "";
                const bool empty = text[0] == '\0';
                int parsed = -1;
                switch (part) {
                    case 1: {
                        auto document = std::make_unique<XMLAlarmGlobalParser>();
                        parsed = empty ? 0 : document->ParseString(text);
                        if (parsed == 0)
                            store->SetSchemeAlarmGlobal(static_cast<int32_t>(schemeId), document.release());
                        break;
                    }
                    case 2: {
                        auto document = std::make_unique<XMLAlarmEnableParser>();
                        parsed = empty ? 0 : document->ParseString(text);
                        if (parsed == 0)
                            store->SetSchemeAlarmEnable(static_cast<int32_t>(schemeId), document.release());
                        break;
                    }
                    default: {
                        auto document = std::make_unique<XMLAlarmLinkParser>();
                        parsed = empty ? 0 : document->ParseString(text);
                        if (parsed == 0)
                            store->SetSchemeAlarmLink(static_cast<int32_t>(schemeId), document.release());
                        break;
                    }
                }
                if (parsed != 0)
                    answer.result = 7;
                bool done = false;
                {
                    std::lock_guard lock(partLock_);
                    const uint32_t key = schemeId * 10 + static_cast<uint32_t>(part);
                    auto state = partStates_.find(key);
                    if (state != partStates_.end()) {
                        state->second = 2;
                        auto progress = schemeProgress_.find(schemeId);
                        if (progress != schemeProgress_.end()) {
                            progress->second -= 10;
                            done = progress->second / 10 == 0;
                        }
                    }
                }
                if (done && answer.result == 0) {
                    const std::string name = SchemeName(schemeId);
                    if (!name.empty()) {
                        char line[512];
                        std::snprintf(line, sizeof(line), Tr("alarm scheme:%s fetch success").c_str(), name.c_str());
                        AddInfoLine(line);
                    }
                }
            }
            store->RemoveServerFileData(bodyKey);
        }
    }
    bool waiting = false;
    {
        std::lock_guard lock(answerLock_);
        waiting = waiting_ != 0;
    }
    if (waiting)
        OnAnswerCopy(answer);
}

int CConfigHandler::UploadUserFile(int kind, void*, uint32_t schemeId)
{
    if (kind < UF_MonitorScheme || kind > UF_TvWallAlarmLink || kind == UF_Unused)
        return 0;
    const UploadKind& upload = kUploadKinds[kind];
    LOGIC_COMMAND command = NewCommand(kind == UF_MonitorScheme ? LOT_Cms_UploadMonitorScheme : LOT_Cms_SaveData);
    if (kind != UF_MonitorScheme) {
        CDataCenter* store = Store();
        if (store == nullptr)
            return 0;
        std::vector<char> buffer(kUserFileBufferSize, '\0');
        int length = 0;
        int written = -1;
        CClientConfig* config = CClientConfig::GetInstance();
        switch (kind) {
            case UF_AlarmGlobal:
                written = store->m_alarmGlobalEdit.ToString(buffer.data(), kUserFileBufferSize, &length);
                break;
            case UF_AlarmEnable:
                written = store->m_alarmEnableEdit.ToString(buffer.data(), kUserFileBufferSize, &length);
                break;
            case UF_AlarmLink:
                written = store->m_alarmLinkEdit.ToString(buffer.data(), kUserFileBufferSize, &length);
                break;
            case UF_AlarmSchemeList:
                written = store->m_alarmSchemeEdit.ToString(buffer.data(), kUserFileBufferSize, &length);
                break;
            case UF_AudioGroups:
                written = store->m_audioConfigEdit.ToString(buffer.data(), kUserFileBufferSize, &length);
                break;
            case UF_AlarmMatrix:
                written = store->m_alarmMatrixEdit.ToString(buffer.data(), kUserFileBufferSize, &length);
                break;
            case UF_Favorites:
                written = config->GetFavorites().ToString(buffer.data(), kUserFileBufferSize, &length);
                break;
            case UF_TvWallScheme:
                written = config->GetTvWallScheme().ToString(buffer.data(), kUserFileBufferSize, &length);
                break;
            default:
                written = config->GetTvWallAlarmLinks().ToString(buffer.data(), kUserFileBufferSize, &length);
                break;
        }
        if (written < 0) {
            QEL_LOG(LOG_WARNING, "user document %d could not be written: %d", kind, written);
            ShowBox(upload.tooLarge, kStyleExclamation);
            return 0;
        }
        command.param[0] = store->AddServerFileData(buffer.data(), length);
        if (kind >= UF_AlarmGlobal && kind <= UF_AlarmLink)
            std::snprintf(command.text1, sizeof(command.text1), "%" PRIu32 "-%s", schemeId, upload.name);
        else
            std::snprintf(command.text1, sizeof(command.text1), "%s", upload.name);
    }
    Send(command);
    LOGIC_COMMAND answer{};
    while (!WaitAnswer(command.seq, TimeOutOf(TO_Save_UserFile_Xml), &answer)) {
        if (!AskContinue(kStyleYesNoQuestion))
            return 0;
    }
    if (answer.result == 0)
        return 1;
    if (upload.failed != nullptr)
        ShowBox(upload.failed, kStyleExclamation);
    return 0;
}

int CConfigHandler::ChangePassword(const std::string& oldPassword, const std::string& newPassword)
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_ChangePassword);
    std::snprintf(command.text1, sizeof(command.text1), "%s", oldPassword.c_str());
    std::snprintf(command.text2, sizeof(command.text2), "%s", newPassword.c_str());
    Send(command);
    LOGIC_COMMAND answer{};
    while (!WaitAnswer(command.seq, TimeOutOf(TO_Modify_Password), &answer)) {
        if (!AskContinue(kStyleYesNoExclamation))
            return 0;
    }
    if (answer.result == 0) {
        ShowBox("Success to modify password!", 0);
        return 1;
    }
    if (answer.result == LR_HTTP_STATUS) {
        switch (answer.param[0]) {
            case kPasswordInvalidOld:
                ShowBox("Invalid old password!", kStyleExclamation);
                break;
            case kPasswordNotWritten:
                ShowBox("Failed to write new password to database!", kStyleExclamation);
                break;
            default:
                ShowBox("Failed to modify password!", kStyleExclamation);
                break;
        }
    }
    return 0;
}
