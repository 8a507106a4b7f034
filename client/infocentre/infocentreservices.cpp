#include "client/infocentre/infocentreservices.h"

#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/sysinfo.h"
#include "ui/toolkit/skincommon.h"

namespace {

CDataCenter* CurrentStore()
{
    CLogicMdl* logic = CClientConfig::GetInstance()->GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

}  // namespace

InfoCentreServices DefaultInfoCentreServices()
{
    InfoCentreServices s;
    s.translate = [](const std::string& text) { return CInitLanguage::GetInstance()->Translate(text); };
    s.alarmInputGrade = [](const std::string& deviceId, int input) {
        CDataCenter* store = CurrentStore();
        return store != nullptr ? store->GetAlarmInputGrade(deviceId.c_str(), static_cast<uint32_t>(input)) : 3;
    };
    s.deleteIvsFiles = [](int32_t ivsAlarmId) {
        if (CDataCenter* store = CurrentStore())
            store->DeleteIvsPictureFiles(static_cast<uint32_t>(ivsAlarmId));
    };
    s.ivsFiles = [](int32_t ivsAlarmId, std::string* picture, std::string* record) {
        CDataCenter* store = CurrentStore();
        IVS_PICTURE_FILES files{};
        if (store == nullptr || store->GetIvsPictureFiles(static_cast<uint32_t>(ivsAlarmId), &files) != 0)
            return false;
        files.picturePath[sizeof(files.picturePath) - 1] = '\0';
        files.ivsDataPath[sizeof(files.ivsDataPath) - 1] = '\0';
        *picture = files.picturePath;
        *record = files.ivsDataPath;
        return true;
    };
    s.alarmStay = [] {
        CDataCenter* store = CurrentStore();
        int stay = 0;
        if (store != nullptr)
            store->WithAlarmDocuments(
                [&stay](const CDataCenter::AlarmDocuments& documents) { stay = documents.global.alarmStay; });
        return stay;
    };
    s.primaryDomain = [] { return CClientConfig::GetInstance()->m_nPrimaryDomain != 0; };
    s.releaseRecord = [](int32_t id) { CClientConfig::GetInstance()->ReleaseInfoRecord(id); };
    s.trackMenu = [](CMenu& menu, POINT screen, CWnd* owner) {
        return static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, owner));
    };
    s.cursor = [] {
        POINT p{0, 0};
        GetCursorPos(&p);
        return p;
    };
    s.screenSize = [] { return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; };
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    s.listText = skin.listNormalColor;
    s.listTextBack = skin.dialogCtrlBkColor;
    s.listBack = skin.dialogCtrlBkColor;
    s.dialogBack = skin.dialogBkColor;
    const CClientSkin& client = CClientConfig::GetInstance()->m_Skin;
    const char* const heads[] = {"HeadImage_Start", "HeadImage_Span", "HeadImage_End"};
    for (size_t i = 0; i < s.headerImages.size(); ++i) {
        auto it = client.m_SkinImages.find(heads[i]);
        if (it != client.m_SkinImages.end())
            s.headerImages[i] = it->second;
    }
    if (!client.m_strSkinFontType.empty())
        s.fontFace = client.m_strSkinFontType;
    if (client.m_nSkinFontSize > 0)
        s.fontSize = client.m_nSkinFontSize;
    return s;
}
