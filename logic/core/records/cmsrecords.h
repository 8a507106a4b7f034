// The records of the CMS session: the requests the UI, the relogin thread and the other modules
// send it, the answers it gives back, what it tells the UI of the server's own messages, and what
// it and the DMS sessions tell each other. An answer is its request copied with the answer's
// fields written over it, so a request's record also reads the fields an answer keeps.
#pragma once

#include <cstring>
#include <string>

#include "logic/core/records/recordslots.h"

namespace records {

// A login's address, at most 19 characters; its user name at the start of text2, and its password
// from byte kLoginPasswordOffset, at most 63 characters each.
using LoginAddressText = TextRegion<&LOGIC_COMMAND::text1, 0, 20>;
using LoginUserText = TextRegion<&LOGIC_COMMAND::text2, 0, 64>;
using LoginPasswordText = TextRegion<&LOGIC_COMMAND::text2, kLoginPasswordOffset, kLoginPasswordSize>;

// Log in to the CMS (LOT_Cms_Login): relogin 0 from the login window (address, port, user and
// password are taken and the connection made anew), else the relogin thread's login with what the
// session kept.
#define QEL_CMS_LOGIN_FIELDS(F)               \
    F(int32_t, port, Slot<0>)                 \
    F(int32_t, relogin, Slot<1>)              \
    F(std::string, address, LoginAddressText) \
    F(std::string, userName, LoginUserText)   \
    F(std::string, password, LoginPasswordText)
QEL_LOGIC_RECORD(CmsLogin, LOT_Cms_Login, QEL_CMS_LOGIN_FIELDS)

// A login's answer: the login id the server gave.
#define QEL_CMS_LOGIN_ANSWER_FIELDS(F) F(int32_t, loginId, Slot<1>)
QEL_LOGIC_RECORD(CmsLoginAnswer, LOT_Cms_Login, QEL_CMS_LOGIN_ANSWER_FIELDS)

// Clears what an answer to a login (the password half of text2) or to a password change (both
// texts) still carries of its request's secrets; other answers stay as they are.
inline void WipeCmsSecrets(LOGIC_COMMAND& answer)
{
    if (answer.id == LOT_Cms_Login) {
        std::memset(answer.text2 + kLoginPasswordOffset, 0, sizeof(answer.text2) - kLoginPasswordOffset);
    } else if (answer.id == LOT_Cms_ChangePassword) {
        std::memset(answer.text1, 0, sizeof(answer.text1));
        std::memset(answer.text2, 0, sizeof(answer.text2));
    }
}

// The organisation of one user group (LOT_Cms_GetOrganization, LOT_Cms_GetTvWallOrganization):
// groupIndex the group's place in the user's list (or the count of groups - 1 for a single fetch),
// chain 1 when the answer asks for the next group's organisation.
#define QEL_CMS_GROUP_FILE_FIELDS(F) \
    F(int32_t, groupId, Slot<0>)     \
    F(int32_t, groupIndex, Slot<1>)  \
    F(int64_t, chain, Slot64<6>)
QEL_LOGIC_RECORD(CmsGroupFile, LOT_Cms_GetOrganization, QEL_CMS_GROUP_FILE_FIELDS)

// The answer to a TV-wall organisation (LOT_Cms_GetTvWallOrganization): the key of the document's
// body in the data store, a 32-bit key in the low word (the high word 0).
#define QEL_CMS_TV_WALL_FILE_FIELDS(F) \
    F(int32_t, groupId, Slot<0>)       \
    F(int64_t, fileKey, Slot64<6>)
QEL_LOGIC_RECORD(CmsTvWallFile, LOT_Cms_GetTvWallOrganization, QEL_CMS_TV_WALL_FILE_FIELDS)

// A named server file (LOT_Cms_LoadData, LOT_Cms_SaveData, LOT_Cms_GetServerFile5): fileKey, for a
// save, the key of the body in the data store and, in a load's answer, the key of what arrived.
#define QEL_CMS_DATA_FILE_FIELDS(F) \
    F(int32_t, fileKey, Slot<0>)    \
    F(std::string, fileName, Text1)
QEL_LOGIC_RECORD(CmsDataFile, LOT_Cms_LoadData, QEL_CMS_DATA_FILE_FIELDS)

// Change the user's password (LOT_Cms_ChangePassword).
#define QEL_CMS_CHANGE_PASSWORD_FIELDS(F) \
    F(std::string, oldPassword, Text1)    \
    F(std::string, newPassword, Text2)
QEL_LOGIC_RECORD(CmsChangePassword, LOT_Cms_ChangePassword, QEL_CMS_CHANGE_PASSWORD_FIELDS)

// Start a decoder's outputs (LOT_Cms_StartMatrix): outputs one bit an output; the task taskId of
// the pending decoder tasks, or, when byProject is 1, the project named project.
#define QEL_CMS_START_MATRIX_FIELDS(F) \
    F(int32_t, outputs, Slot<0>)       \
    F(int32_t, taskId, Slot<1>)        \
    F(int64_t, byProject, Slot64<4>)   \
    F(std::string, decoderId, Text1)   \
    F(std::string, project, Text2)
QEL_LOGIC_RECORD(CmsStartMatrix, LOT_Cms_StartMatrix, QEL_CMS_START_MATRIX_FIELDS)

// Control a TV wall's screen (LOT_Cms_ControlMatrix): type the control; bodyKey the data store's
// key of a task document (0 none); screen the screen and sub its sub-screen (types 1 and 2) or
// split count (type 3).
#define QEL_CMS_CONTROL_MATRIX_FIELDS(F) \
    F(int32_t, type, Slot<0>)            \
    F(int32_t, bodyKey, Slot<1>)         \
    F(int64_t, screen, Slot64<4>)        \
    F(int64_t, sub, Slot64<6>)           \
    F(std::string, matrixId, Text1)
QEL_LOGIC_RECORD(CmsControlMatrix, LOT_Cms_ControlMatrix, QEL_CMS_CONTROL_MATRIX_FIELDS)

// Close a decoder's outputs (LOT_Cms_CloseMatrix): one bit an output.
#define QEL_CMS_CLOSE_MATRIX_FIELDS(F) \
    F(int32_t, outputs, Slot<0>)       \
    F(std::string, decoderId, Text1)
QEL_LOGIC_RECORD(CmsCloseMatrix, LOT_Cms_CloseMatrix, QEL_CMS_CLOSE_MATRIX_FIELDS)

// Confirm an alarm (LOT_Cms_AlarmUpdate): target "device id@status@channel number", message the
// operator's words.
#define QEL_CMS_ALARM_UPDATE_FIELDS(F) \
    F(int32_t, level, Slot<0>)         \
    F(int32_t, type, Slot<1>)          \
    F(int64_t, alarmTime, Slot64<4>)   \
    F(int64_t, confirmTime, Slot64<6>) \
    F(std::string, message, Text1)     \
    F(std::string, target, Text2)
QEL_LOGIC_RECORD(CmsAlarmUpdate, LOT_Cms_AlarmUpdate, QEL_CMS_ALARM_UPDATE_FIELDS)

// Ask for the status grant of a door controller, an alarm host or a PE device (LOT_Cms_DoorGrant,
// LOT_Cms_AlarmHostGrant, LOT_Cms_PeDeviceGrant).
#define QEL_CMS_DEVICE_GRANT_FIELDS(F) F(std::string, deviceId, Text1)
QEL_LOGIC_RECORD(CmsDeviceGrant, LOT_Cms_DoorGrant, QEL_CMS_DEVICE_GRANT_FIELDS)

// Count a device's alarms (LOT_Ivs_AlarmCount, passed on as LOT_Cms_QueryAlarmCount, whose session
// takes the kept alarm-count query instead and never answers).
#define QEL_IVS_ALARM_COUNT_FIELDS(F) F(std::string, deviceId, Text1)
QEL_LOGIC_RECORD(IvsAlarmCount, LOT_Ivs_AlarmCount, QEL_IVS_ALARM_COUNT_FIELDS)

// A function message to the server (LOT_Cms_FunMessage): its two texts.
#define QEL_CMS_FUN_MESSAGE_FIELDS(F) \
    F(std::string, first, Text1)      \
    F(std::string, second, Text2)
QEL_LOGIC_RECORD(CmsFunMessage, LOT_Cms_FunMessage, QEL_CMS_FUN_MESSAGE_FIELDS)

// The answer to a saved video tag (LOT_Cms_SaveTag): the server's status and the saved tag's type
// and result.
#define QEL_CMS_SAVE_TAG_ANSWER_FIELDS(F) \
    F(int32_t, status, Slot<1>)           \
    F(int64_t, type, Slot64<4>)           \
    F(int64_t, result, Slot64<6>)
QEL_LOGIC_RECORD(CmsSaveTagAnswer, LOT_Cms_SaveTag, QEL_CMS_SAVE_TAG_ANSWER_FIELDS)

// The streams go over TCP (tcp 1) or back to UDP (0) (LOT_Ui_TransportSwitch).
#define QEL_TRANSPORT_SWITCH_FIELDS(F) F(int32_t, tcp, Slot<0>)
QEL_LOGIC_RECORD(TransportSwitch, LOT_Ui_TransportSwitch, QEL_TRANSPORT_SWITCH_FIELDS)

// A request the CMS session waits to answer: origin the key its requester's message is kept under.
#define QEL_CMS_PENDING_FIELDS(F) F(int32_t, origin, OrigId)
QEL_SLOT_RECORD(CmsPending, QEL_CMS_PENDING_FIELDS)

// A function message of the server, passed to the UI (LOT_Ui_GroupChanged): code a CmsFunctionCode;
// value the message's first number (a group, a TV wall's group); name the device it names.
#define QEL_CMS_FUNCTION_NOTE_FIELDS(F) \
    F(int32_t, code, Slot<0>)           \
    F(int32_t, value, Slot<1>)          \
    F(std::string, name, Text1)
QEL_LOGIC_RECORD(CmsFunctionNote, LOT_Ui_GroupChanged, QEL_CMS_FUNCTION_NOTE_FIELDS)

// The media or storage servers changed (LOT_Ui_LiveNotice, LOT_Ui_PlaybackNotice, and the live,
// playback and talk processors' server notices): the function message's two texts.
#define QEL_CMS_SERVER_NOTICE_FIELDS(F) \
    F(std::string, first, Text1)        \
    F(std::string, second, Text2)
QEL_LOGIC_RECORD(CmsServerNotice, LOT_Ui_LiveNotice, QEL_CMS_SERVER_NOTICE_FIELDS)

// A device's grants moved (LOT_Ui_MapChanged): the device; value always 0.
#define QEL_CMS_MAP_CHANGED_FIELDS(F) \
    F(int32_t, value, Slot<0>)        \
    F(std::string, deviceId, Text1)
QEL_LOGIC_RECORD(CmsMapChanged, LOT_Ui_MapChanged, QEL_CMS_MAP_CHANGED_FIELDS)

// A system alarm of the server (LOT_Ui_SystemAlarm).
#define QEL_CMS_SYSTEM_ALARM_FIELDS(F) \
    F(int32_t, type, Slot<0>)          \
    F(int32_t, subType, Slot<1>)       \
    F(int64_t, level, Slot64<4>)       \
    F(int64_t, time, Slot64<6>)        \
    F(int32_t, status, Slot<8>)        \
    F(int32_t, alarmId, Slot<9>)
QEL_LOGIC_RECORD(CmsSystemAlarm, LOT_Ui_SystemAlarm, QEL_CMS_SYSTEM_ALARM_FIELDS)

// Connect a DMS session (LOT_Dms_Connect): the DMS address list, running on from text1 into text2
// when it is longer than text1 holds; the grant's token and the CMS login id.
#define QEL_DMS_CONNECT_FIELDS(F)    \
    F(int64_t, token, Slot64<4>)     \
    F(int64_t, loginId, Slot64<6>)   \
    F(std::string, addresses, Text1) \
    F(std::string, moreAddresses, Text2)
QEL_LOGIC_RECORD(DmsConnect, LOT_Dms_Connect, QEL_DMS_CONNECT_FIELDS)
// How much of a DMS address list the first text holds.
inline constexpr size_t kDmsAddressesFirstPart = sizeof(LOGIC_COMMAND::text1) - 1;

// A DMS session lost its connection (LOT_Dms_ConnectionGone): the session's key.
#define QEL_DMS_CONNECTION_GONE_FIELDS(F) F(int64_t, sessionKey, Slot64<4>)
QEL_LOGIC_RECORD(DmsConnectionGone, LOT_Dms_ConnectionGone, QEL_DMS_CONNECTION_GONE_FIELDS)

}  // namespace records
