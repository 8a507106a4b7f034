/*
 * Binds the information centre's callbacks to the running client. The callbacks that need the data
 * store look it up anew on each call, so they follow a change of the current logic module and cope
 * with there being none. Colours, header pictures and font, by contrast, are copied once, when the
 * services are built. The callbacks hold the context by reference, so it must outlive the returned
 * object and its copies.
 */
#include "client/infocentre/infocentreservices.h"

#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/inforecords.h"
#include "client/shell/logicmodules.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/sysinfo.h"
#include "ui/toolkit/skincommon.h"

namespace {

// Null when no logic module is current; callers must test the result each time and not keep it.
CDataCenter* CurrentStore(const ClientContext& context)
{
    CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

}  // namespace

InfoCentreServices DefaultInfoCentreServices(const ClientContext& context)
{
    InfoCentreServices s;
    s.context = &context;
    s.translate = &context;
    // Without a store the answer is grade 3, the same as for an unknown input.
    s.alarmInputGrade = [&context](const std::string& deviceId, int input) {
        CDataCenter* store = CurrentStore(context);
        return store != nullptr ? store->GetAlarmInputGrade(deviceId.c_str(), static_cast<uint32_t>(input)) : 3;
    };
    s.deleteIvsFiles = [&context](int32_t ivsAlarmId) {
        if (CDataCenter* store = CurrentStore(context))
            store->DeleteIvsPictureFiles(static_cast<uint32_t>(ivsAlarmId));
    };
    // On false the two output strings are left untouched; on true both are written, so neither
    // pointer may be null.
    s.ivsFiles = [&context](int32_t ivsAlarmId, std::string* picture, std::string* record) {
        CDataCenter* store = CurrentStore(context);
        IVS_PICTURE_FILES files{};
        if (store == nullptr || store->GetIvsPictureFiles(static_cast<uint32_t>(ivsAlarmId), &files) != 0)
            return false;
        // Terminates both fixed-size fields before they are read as C strings, so a path that
        // fills its field cannot run past the end.
        files.picturePath[sizeof(files.picturePath) - 1] = '\0';
        files.ivsDataPath[sizeof(files.ivsDataPath) - 1] = '\0';
        *picture = files.picturePath;
        *record = files.ivsDataPath;
        return true;
    };
    s.alarmStay = [&context] {
        CDataCenter* store = CurrentStore(context);
        int stay = 0;
        // The documents are used only inside the callback; just the number is copied out. Without
        // a store it stays 0, which means no waiting.
        if (store != nullptr)
            store->WithAlarmDocuments(
                [&stay](const CDataCenter::AlarmDocuments& documents) { stay = documents.global.alarmStay; });
        return stay;
    };
    s.primaryDomain = [&context] { return context.Config().PrimaryDomain() != 0; };
    s.releaseRecord = [&context](int32_t id) { context.InfoRecords().Release(id); };
    // TPM_RETURNCMD makes the call return the chosen command id, or 0 when the menu is dismissed,
    // instead of posting a command to the owner.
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
    const CClientSkin& client = context.Config().Skin();
    const char* const heads[] = {"HeadImage_Start", "HeadImage_Span", "HeadImage_End"};
    // The position in heads is the slot in headerImages, so the two must keep the same order and
    // length. A picture the skin lacks leaves its slot empty.
    for (size_t i = 0; i < s.headerImages.size(); ++i) {
        auto it = client.m_SkinImages.find(heads[i]);
        if (it != client.m_SkinImages.end())
            s.headerImages[i] = it->second;
    }
    // An empty face or a size of 0 or less keeps the defaults of the structure, "Ms Shell Dlg" and
    // 80, which is 8 points.
    if (!client.m_strSkinFontType.empty())
        s.fontFace = client.m_strSkinFontType;
    if (client.m_nSkinFontSize > 0)
        s.fontSize = client.m_nSkinFontSize;
    // The main window's size and rectangle and the hooks are still unset here; the caller has to
    // fill them.
    return s;
}
