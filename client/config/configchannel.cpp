/*
 * Gives the configuration code one place to reach the logic module, the data store, the settings
 * and the main window. Commands and the store come from what was set explicitly, otherwise through
 * the client context, which is never null. The main window or the logic module can be absent, so
 * these methods check for that and fall back to -1, null, an empty text or no action.
 */
#include "client/config/configchannel.h"

#include "client/shell/clientconfig.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/shell/uidepfun.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/messagedlg.h"

namespace {

// The program's configuration, language and main-window way, for a channel given no context.
const ClientContext& ProgramShellContext()
{
    // Built on first use and kept until the program ends, so channels can hold its address.
    static const ClientContext context(ProgramShellProviders());
    return context;
}

}  // namespace

CConfigChannel::CConfigChannel() : context_(&ProgramShellContext()) {}

void CConfigChannel::SetContext(const ClientContext* context)
{
    context_ = context != nullptr ? context : &ProgramShellContext();
}

int CConfigChannel::ShowBox(const std::string& text, unsigned int style) const
{
    return ShowMessageBox(context_->Tr(text), context_->Tr("System Prompt"), style);
}

// A sender that was set takes precedence over the main window. The result is -1 when there is
// neither.
int CConfigChannel::Send(LOGIC_COMMAND& command) const
{
    if (sender_)
        return sender_(command);
    CUIDepFun* ui = context_->Ui();
    return ui != nullptr ? ui->SendCommand(command) : -1;
}

// Null when no store is set and there is no current logic module, so callers have to check.
CDataCenter* CConfigChannel::Store() const
{
    if (store_ != nullptr)
        return store_;
    CLogicMdl* logic = Context().LogicModules().GetCurrentLogicMdl();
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
    // The main window is looked up when the line runs: it may be gone by then (the provider is
    // taken along; the context may be gone too).
    std::function<CUIDepFun*()> ui = context_->Providing().ui;
    // Calling an empty std::function throws, so a context without this provider drops the line
    // here.
    if (!ui)
        return;
    OnUiThread([ui, text] {
        if (CUIDepFun* way = ui())
            way->AddInfoText(text);
    });
}

int CConfigChannel::TimeOutOf(int index) const
{
    // The index is used on both tables unchecked and must be valid for each. A setting of 0 or
    // below counts as unset.
    const int ms = Config().TimeOuts()[static_cast<size_t>(index)];
    return ms > 0 ? ms : kTimeOutKeys[index].defaultMs;
}

std::string CConfigChannel::EventLine(const LOGIC_COMMAND& record) const
{
    CDataCenter* store = Store();
    if (store == nullptr) {
        // Without a store the line is still formatted, against an empty one that has no names to
        // offer.
        static CDataCenter empty;
        store = &empty;
    }
    const CDataStoreEventTextContext context(*store, &context_->Language());
    return FormatEventText(record, context);
}

std::string CConfigChannel::SchemeName(uint32_t schemeId) const
{
    std::string name;
    if (CDataCenter* store = Store()) {
        store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& documents) {
            // The name is copied inside the callback, so no pointer into the store's documents is
            // kept after it.
            if (const AlarmSchemeInfo* scheme = documents.scheme.FindScheme(schemeId))
                name = scheme->name;
        });
    }
    return name;
}
