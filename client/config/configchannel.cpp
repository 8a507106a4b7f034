#include "client/config/configchannel.h"

#include "client/shell/clientconfig.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/uidepfun.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cwnd.h"

int CConfigChannel::Send(LOGIC_COMMAND& command) const
{
    if (sender_)
        return sender_(command);
    return CUIDepFun::GetInstance()->SendCommand(command);
}

CDataCenter* CConfigChannel::Store() const
{
    if (store_ != nullptr)
        return store_;
    CLogicMdl* logic = CClientConfig::GetInstance()->GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

void CConfigChannel::OnUiThread(std::function<void()> work)
{
    if (qel::ui::IsUiThread())
        work();
    else
        qel::ui::RunOnUiThread(std::move(work));
}

void CConfigChannel::AddInfoLine(const std::string& text) const
{
    // The main window is looked up when the line runs: it may be gone by then.
    OnUiThread([text] { CUIDepFun::GetInstance()->AddInfoText(text); });
}

int CConfigChannel::TimeOutOf(int index) const
{
    const int ms = CClientConfig::GetInstance()->TimeOuts()[static_cast<size_t>(index)];
    return ms > 0 ? ms : kTimeOutKeys[index].defaultMs;
}

std::string CConfigChannel::EventLine(const LOGIC_COMMAND& record) const
{
    CDataCenter* store = Store();
    if (store == nullptr) {
        static CDataCenter empty;
        store = &empty;
    }
    const CDataStoreEventTextContext context(*store, CInitLanguage::GetInstance());
    return FormatEventText(record, context);
}

std::string CConfigChannel::SchemeName(uint32_t schemeId) const
{
    std::string name;
    if (CDataCenter* store = Store()) {
        store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& documents) {
            if (const AlarmSchemeInfo* scheme = documents.scheme.FindScheme(schemeId))
                name = scheme->name;
        });
    }
    return name;
}
