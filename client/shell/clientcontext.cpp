/*
 * Lets the parts of the client reach configuration, state and language through providers instead
 * of globals. Each accessor calls its provider anew and passes on the reference it gets, so the
 * context stores functions and not the objects behind them. The state accessors share the one
 * state provider, while the text and folder methods go through the language. Translator sits on
 * top and forwards to a context or to a plain function.
 */
#include "client/shell/clientcontext.h"

#include <utility>

#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/shell/uidepfun.h"
#include "logic/core/logicmdl.h"

ClientContext::ClientContext(Providers providers) : providers_(std::move(providers)) {}

ClientContext::ClientContext(CClientConfig& config, ClientState& state, const CInitLanguage& language)
    : ClientContext(config, language)
{
    // The delegated constructor has already set config and language, so only the state is added
    // here.
    providers_.state = [&state]() -> ClientState& { return state; };
}

ClientContext::ClientContext(CClientConfig& config, const CInitLanguage& language)
{
    // The lambdas capture by reference: the configuration and language must outlive this context
    // and every copy of its providers.
    providers_.config = [&config]() -> CClientConfig& { return config; };
    providers_.language = [&language]() -> const CInitLanguage& { return language; };
}

ClientContext::Providers ProgramShellProviders()
{
    ClientContext::Providers p;
    // The singleton is looked up at each call, so building the providers creates nothing yet.
    p.config = []() -> CClientConfig& { return *CClientConfig::GetInstance(); };
    p.state = []() -> ClientState& { return ProgramState(); };
    p.language = []() -> const CInitLanguage& { return *CInitLanguage::GetInstance(); };
    p.ui = [] { return CUIDepFun::GetInstance(); };
    return p;
}

void ReleaseProgramShell()
{
    ReleaseProgramState();
    CClientConfig::ReleaseInstance();
}

CAlarmSchemeInForce& ClientContext::AlarmSchemeInForce() const
{
    // With an empty state provider, as the two-argument constructor leaves it, this call throws
    // std::bad_function_call; the other state accessors behave alike.
    return providers_.state().alarmSchemeInForce;
}

CAlarmVideoRecords& ClientContext::AlarmVideos() const
{
    return providers_.state().alarmVideos;
}

CInfoRecords& ClientContext::InfoRecords() const
{
    return providers_.state().infoRecords;
}

CLogicCopies& ClientContext::LogicCopies() const
{
    return providers_.state().logicCopies;
}

XMLHistoryParser& ClientContext::Favorites() const
{
    return providers_.state().favorites;
}

COrganizationCopy& ClientContext::OrganizationCopy() const
{
    return providers_.state().organizationCopy;
}

CRequestNumbers& ClientContext::RequestNumbers() const
{
    return providers_.state().requestNumbers;
}

CGlobalAlarmSwitch& ClientContext::GlobalAlarm() const
{
    return providers_.state().globalAlarm;
}

CLoginIdentity& ClientContext::Login() const
{
    return providers_.state().login;
}

CMonitorRunState& ClientContext::MonitorRun() const
{
    return providers_.state().monitorRun;
}

CStreamChoice& ClientContext::StreamChoice() const
{
    return providers_.state().streamChoice;
}

int ClientContext::ChooseStreamType(const std::string& id, bool isDevice, int window) const
{
    // There may be no current logic module; the stream choice then gets a null data centre.
    CLogicMdl* logic = LogicModules().GetCurrentLogicMdl();
    return StreamChoice().Choose(Config(), logic != nullptr ? logic->GetDataCenter() : nullptr, id, isDevice, window);
}

CTvWallDocuments& ClientContext::TvWalls() const
{
    return providers_.state().tvWalls;
}

CUserDataBase& ClientContext::UserDataBase() const
{
    return providers_.state().userDataBase;
}

CLogicModules& ClientContext::LogicModules() const
{
    return providers_.state().logicModules;
}

bool SelectProgramLanguage(const std::string& root)
{
    CInitLanguage::ReleaseInstance();
    CInitLanguage* language = CInitLanguage::GetInstance();
    // The folder has to be set before SelectFromConfig, which picks the interface set from that
    // folder's settings.
    language->Init(root);
    return language->SelectFromConfig();
}

std::string ClientContext::Tr(const std::string& text) const
{
    return Language().Translate(text);
}

void ClientContext::TranslateDialog(CWnd* wnd) const
{
    Language().TranslateDialog(wnd);
}

std::string Translator::operator()(const std::string& text) const
{
    // A context takes precedence; the function is tried only without one.
    if (context_ != nullptr)
        return context_->Tr(text);
    return function_ ? function_(text) : text;
}

void Translator::Dialog(CWnd* wnd) const
{
    if (context_ != nullptr)
        context_->TranslateDialog(wnd);
}

const std::string& ClientContext::RootPath() const
{
    return Language().GetRootPath();
}

std::string ClientContext::InterfacePath() const
{
    return Language().GetInterfacePath();
}

std::string ClientContext::ConfigFile() const
{
    // No separator is added: a root of "/opt/client/" gives "/opt/client/Qel_Config.ini".
    return RootPath() + "Qel_Config.ini";
}
