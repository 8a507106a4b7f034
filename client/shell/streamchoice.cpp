/*
 * Picks the main (1) or sub (2) stream for a live window. Choose first looks the device up in the
 * store, then lets the window's area or the configured type decide, and main is the answer
 * whenever something needed is missing.
 */
#include "client/shell/streamchoice.h"

#include <utility>

#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "client/shell/uidepfun.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"

void CStreamChoice::SetWindowAreaProvider(WindowAreaProvider provider)
{
    windowArea_ = std::move(provider);
}

int CStreamChoice::Choose(const CClientConfig& settings, CDataCenter* store, const std::string& id, bool isDevice,
                          int window) const
{
    if (window < 0 || id.empty() || !store)
        return 1;
    bool known = false;
    bool noSubStream = false;
    bool found = false;
    // The node belongs to the tree, so what is needed of it is copied into the flags during the
    // visit.
    store->WithResidentTree([&](RUDOrganization&) {
        DEVICE_INFO info{};
        if (store->GetDeviceInfoOf(id.c_str(), isDevice, &info) != 0)
            return;
        found = true;
        known = info.node != nullptr;
        noSubStream = known && info.node->assiststream == 0;
    });
    if (!found)
        return 1;
    int stream = 1;
    if (!noSubStream) {
        if (settings.AutoStreamByWnd()) {
            const std::optional<int64_t> area = windowArea_ ? windowArea_(window) : std::nullopt;
            // An area equal to the limit still takes the sub stream; a window without a known area
            // takes main.
            stream = area && *area <= settings.AutoStreamWndRect() ? 2 : 1;
        } else {
            stream = settings.StreamType();
        }
    }
    // The notice depends on the configured type alone, even when the window's area would have
    // decided.
    if (settings.StreamType() == 2 && noSubStream)
        CUIDepFun::GetInstance()->ShowNotice(
            CInitLanguage::GetInstance()->Translate("The StreamType of This Device Has Been changed to Major!"));
    return stream;
}
