/*
 * Sends user documents and password changes to the server and blocks until the matching answer
 * arrives or the user gives up. Upload turns one of the store's or context's documents into text,
 * hands that text to the store under a key and sends a command carrying the key and a file name;
 * the monitor scheme goes as a bare command. Both public methods pair command and answer by the
 * command's sequence number, and call AskContinue after each time-out. Failures are reported to
 * the user here, so callers get just 1 or 0.
 */
#include "client/config/userdocuments.h"

#include <string>
#include <vector>

#include "base/log/clogger.h"
#include "client/config/answerwaits.h"
#include "client/config/configchannel.h"
#include "client/config/confighelpers.h"
#include "client/shell/clientconfig.h"
#include "client/shell/tvwalldocuments.h"
#include "logic/core/records/records.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlhistoryparser.h"

using namespace qel::config;

namespace {

// 1024 * 1024 bytes, the room given to each ToString call; a document that does not fit is refused
// and not sent in part.
constexpr int kUserFileBufferSize = 1048576;

// The server's reasons a password change was refused.
constexpr int32_t kPasswordInvalidOld = 424;
constexpr int32_t kPasswordNotWritten = 530;

struct UploadKind {
    const char* name;      // document name; none for the monitor scheme and the alarm-scheme parts
    const char* tooLarge;  // message when the text does not fit
    const char* failed;    // message when the answer fails; none for no message
};

// Indexed directly by UserFileKind, so the rows must keep the order of that enum. Row 7 stands for
// UF_Unused and is there to keep UF_Favorites at row 8.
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

bool CUserDocuments::AskContinue(unsigned int style) const
{
    return channel_.ShowBox("Timeout! Continue to wait?", style) == IDYES;
}

int CUserDocuments::Upload(int kind, uint32_t schemeId)
{
    // This check must come before the table access, since kind is a plain int and indexes the
    // table unchecked.
    if (kind < UF_MonitorScheme || kind > UF_TvWallAlarmLink || kind == UF_Unused)
        return 0;
    const UploadKind& upload = kUploadKinds[kind];
    LOGIC_COMMAND command = NewCommand(kind == UF_MonitorScheme ? LOT_Cms_UploadMonitorScheme : LOT_Cms_SaveData);
    if (kind != UF_MonitorScheme) {
        CDataCenter* store = channel_.Store();
        if (store == nullptr)
            return 0;
        // A buffer of this size belongs on the heap, not on the UI thread's stack. It lives until
        // the end of this block, after the text has been handed to the store.
        std::vector<char> buffer(kUserFileBufferSize, '\0');
        int length = 0;
        int written = -1;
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
                written = channel_.Context().Favorites().ToString(buffer.data(), kUserFileBufferSize, &length);
                break;
            case UF_TvWallScheme:
                written = channel_.Context().TvWalls().GetTvWallScheme().ToString(buffer.data(), kUserFileBufferSize,
                                                                                  &length);
                break;
            default:
                written = channel_.Context().TvWalls().GetTvWallAlarmLinks().ToString(buffer.data(),
                                                                                      kUserFileBufferSize, &length);
                break;
        }
        // Nothing has been sent at this point, so giving up leaves no answer to wait for.
        if (written < 0) {
            QEL_LOG(LOG_WARNING, "user document %d could not be written: %d", kind, written);
            channel_.ShowBox(upload.tooLarge, kStyleExclamation);
            return 0;
        }
        // The command carries the key that the store returns for the text, not the text itself.
        records::CmsDataFile save{.fileKey = store->AddServerFileData(buffer.data(), length), .fileName = upload.name};
        // These three kinds exist once per scheme, so the id goes into the name: scheme 3 with
        // UF_AlarmEnable gives "3-enable.xml". The other kinds ignore schemeId.
        if (kind >= UF_AlarmGlobal && kind <= UF_AlarmLink)
            save.fileName = std::to_string(schemeId) + "-" + upload.name;
        save.Write(command);
    }
    channel_.Send(command);
    LOGIC_COMMAND answer{};
    // A time-out does not send the command again; the loop waits on for the same sequence number.
    // When the user declines, 0 means that the outcome is unknown, not that the server refused.
    while (!waits_.Wait(command.seq, channel_.TimeOutOf(TO_Save_UserFile_Xml), &answer)) {
        if (!AskContinue(kStyleYesNoQuestion))
            return 0;
    }
    if (answer.result == LR_OK)
        return 1;
    // A failed favorites upload matches neither branch and stays silent: its row has no message
    // and it is no TV-wall kind.
    if (upload.failed != nullptr)
        channel_.ShowBox(upload.failed, kStyleExclamation);
    else if (kind == UF_TvWallScheme || kind == UF_TvWallAlarmLink)
        channel_.AddInfoLine(channel_.Context().Tr("Upload failed!"));  // the TV-wall editors go on without a box
    return 0;
}

int CUserDocuments::ChangePassword(const std::string& oldPassword, const std::string& newPassword)
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_ChangePassword);
    records::CmsChangePassword{.oldPassword = oldPassword, .newPassword = newPassword}.Write(command);
    channel_.Send(command);
    LOGIC_COMMAND answer{};
    // As in Upload, declining to wait returns 0 without recalling the command, so the password may
    // still change on the server.
    while (!waits_.Wait(command.seq, channel_.TimeOutOf(TO_Modify_Password), &answer)) {
        if (!AskContinue(kStyleYesNoExclamation))
            return 0;
    }
    if (answer.result == LR_OK) {
        channel_.ShowBox("Success to modify password!", 0);
        return 1;
    }
    // The status record is read just for this result code, as it is here that the answer is taken
    // to carry a status. Two statuses have their own message and the rest share the default one; a
    // failure with another result code returns 0 without a box.
    if (answer.result == LR_HTTP_STATUS) {
        switch (records::AnswerStatus::Read(answer).status) {
            case kPasswordInvalidOld:
                channel_.ShowBox("Invalid old password!", kStyleExclamation);
                break;
            case kPasswordNotWritten:
                channel_.ShowBox("Failed to write new password to database!", kStyleExclamation);
                break;
            default:
                channel_.ShowBox("Failed to modify password!", kStyleExclamation);
                break;
        }
    }
    return 0;
}
