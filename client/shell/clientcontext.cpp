#include "client/shell/clientcontext.h"

#include <utility>

#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"

ClientContext::ClientContext(Providers providers) : providers_(std::move(providers)) {}

ClientContext::ClientContext(CClientConfig& config, const CInitLanguage& language)
{
    providers_.config = [&config]() -> CClientConfig& { return config; };
    providers_.language = [&language]() -> const CInitLanguage& { return language; };
}

std::string ClientContext::Tr(const std::string& text) const
{
    return Language().Translate(text);
}

void ClientContext::TranslateDialog(CWnd* wnd) const
{
    Language().TranslateDialog(wnd);
}

std::string ClientContext::Tr(const ClientContext* context, const std::string& text)
{
    return context != nullptr ? context->Tr(text) : text;
}

void ClientContext::TranslateDialog(const ClientContext* context, CWnd* wnd)
{
    if (context != nullptr)
        context->TranslateDialog(wnd);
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
    return RootPath() + "Qel_Config.ini";
}
