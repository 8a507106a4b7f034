// The user's documents sent to the CMS and the password change, each waiting on the UI thread for
// its answer (asking whether to wait on after each time-out).
#pragma once

#include <cstdint>
#include <string>

class CAnswerWaits;
class CConfigChannel;

// The kinds of user documents CUserDocuments::Upload sends.
enum UserFileKind : int {
    UF_MonitorScheme = 0,
    UF_AlarmGlobal = 1,
    UF_AlarmEnable = 2,
    UF_AlarmLink = 3,
    UF_AlarmSchemeList = 4,
    UF_AudioGroups = 5,
    UF_AlarmMatrix = 6,
    UF_Unused = 7,
    UF_Favorites = 8,
    UF_TvWallScheme = 9,
    UF_TvWallAlarmLink = 10,
};

class CUserDocuments {
public:
    CUserDocuments(const CConfigChannel& channel, CAnswerWaits& waits) : channel_(channel), waits_(waits) {}

    // 1 when the server accepted the document, else 0. UI thread.
    int Upload(int kind, uint32_t schemeId);
    // 1 on success, else 0. UI thread.
    int ChangePassword(const std::string& oldPassword, const std::string& newPassword);

private:
    // Asks whether to go on waiting after a time-out (style 0x24 or 0x34); true for yes.
    bool AskContinue(unsigned int style) const;

    const CConfigChannel& channel_;
    CAnswerWaits& waits_;
};
