// What a part of the client is handed instead of looking the program's singletons up: the
// configuration (CClientConfig), the client's state apart from its settings (ClientState: each
// object handed on its own), the language (translated texts and dialogs), the folders of the
// program and of the interface set, and the handlers client/app makes (configuration, talk,
// PTZ, live video, alarms, serial keyboard, the main window's services).
// client/app makes the program's context once and hands it down with every services struct; a
// test makes its own over a configuration and a language of its own, without a settings file.
// Each part is given as a provider, reached when it is asked for, so that a part is made no
// earlier than before; a provider left empty gives none (a null handler).
//
// Threads: made on the UI thread before other threads start; read-only afterwards. What a
// provider gives keeps its own threading rules.
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

class CAlarmHandler;
class CAlarmSchemeInForce;
class CAlarmVideoRecords;
class CClientConfig;
class CConfigHandler;
class CGlobalAlarmSwitch;
class CInfoRecords;
class CInitLanguage;
class CLogicCopies;
class CLogicModules;
class CLoginIdentity;
class CMonitorHandler;
class CMonitorRunState;
class COrganizationCopy;
class CPtzHelper;
class CRequestNumbers;
class CSerialPortHandler;
class CStreamChoice;
class CTalkHandler;
class CUIDepFun;
class CTvWallDocuments;
class CUserDataBase;
class CWnd;
class XMLHistoryParser;
struct ClientState;

class ClientContext {
public:
    struct Providers {
        std::function<CClientConfig&()> config;
        std::function<ClientState&()> state;
        std::function<const CInitLanguage&()> language;
        std::function<CUIDepFun*()> ui;
        std::function<CConfigHandler*()> configHandler;
        std::function<CTalkHandler*()> talkHandler;
        std::function<CPtzHelper*()> ptzHelper;
        std::function<CMonitorHandler*()> monitorHandler;
        std::function<CAlarmHandler*()> alarmHandler;
        std::function<CSerialPortHandler*()> serialPortHandler;
    };

    // config and language are required, and state for a part that uses it; the handlers may be
    // left empty.
    explicit ClientContext(Providers providers);
    // A context over a configuration, a state and a language only (tests, tools); without a state,
    // for a part that uses none.
    ClientContext(CClientConfig& config, ClientState& state, const CInitLanguage& language);
    ClientContext(CClientConfig& config, const CInitLanguage& language);

    CClientConfig& Config() const { return providers_.config(); }
    // The objects of the client's state (clientstate.h).
    CAlarmSchemeInForce& AlarmSchemeInForce() const;
    CAlarmVideoRecords& AlarmVideos() const;
    CInfoRecords& InfoRecords() const;
    CLogicCopies& LogicCopies() const;
    CLogicModules& LogicModules() const;
    CLoginIdentity& Login() const;
    CMonitorRunState& MonitorRun() const;
    XMLHistoryParser& Favorites() const;
    CGlobalAlarmSwitch& GlobalAlarm() const;
    COrganizationCopy& OrganizationCopy() const;
    CRequestNumbers& RequestNumbers() const;
    CStreamChoice& StreamChoice() const;
    // The stream (1 main, 2 sub) a live window opens for a device (isDevice) or channel id: the
    // stream choice over the settings and the data store of the current logic module.
    int ChooseStreamType(const std::string& id, bool isDevice, int window) const;
    CTvWallDocuments& TvWalls() const;
    CUserDataBase& UserDataBase() const;
    const CInitLanguage& Language() const { return providers_.language(); }

    // The translation of text (the text itself when there is none), as the language gives it.
    std::string Tr(const std::string& text) const;
    // Translates the window's caption and its children's texts (CInitLanguage::TranslateDialog).
    void TranslateDialog(CWnd* wnd) const;
    // The program folder, with its trailing separator.
    const std::string& RootPath() const;
    // "Interface\<set>" of the selected set below the program folder; empty when none.
    std::string InterfacePath() const;
    // The program's settings file: the program folder and "Qel_Config.ini".
    std::string ConfigFile() const;

    // The handlers; null when this context has none.
    CUIDepFun* Ui() const { return Give(providers_.ui); }
    CConfigHandler* ConfigHandler() const { return Give(providers_.configHandler); }
    CTalkHandler* TalkHandler() const { return Give(providers_.talkHandler); }
    CPtzHelper* PtzHelper() const { return Give(providers_.ptzHelper); }
    CMonitorHandler* MonitorHandler() const { return Give(providers_.monitorHandler); }
    CAlarmHandler* AlarmHandler() const { return Give(providers_.alarmHandler); }
    CSerialPortHandler* SerialPortHandler() const { return Give(providers_.serialPortHandler); }

    // The providers the context was made with: a provider handed on to work that may run after
    // the context is gone (posted to the UI thread).
    const Providers& Providing() const { return providers_; }

private:
    template <typename T>
    static T* Give(const std::function<T*()>& provider)
    {
        return provider ? provider() : nullptr;
    }

    Providers providers_;
};

// The providers of the program's configuration, state, language and main-window way (the
// singletons of this folder), the handlers left empty for the caller to fill (client/app fills them all; a test
// adds the few it needs).
ClientContext::Providers ProgramShellProviders();
// Forgets the program's state and configuration (the state first: its logic modules stop before
// the stores they fill go); the next use makes each afresh.
void ReleaseProgramShell();

// The program's language made afresh over a program folder (root, with its trailing separator),
// the interface set of the folder's settings file selected: false when they name none. For test
// support and review programs that run parts of the client over a folder of their own, as
// client/app does over the program's; the language is the one ProgramShellProviders gives.
bool SelectProgramLanguage(const std::string& root);

// How a part of the client translates the texts it shows, whatever it was handed: the client
// context's language, or a function of its own (a test's, a tool's). Empty (a null context, no
// function) it leaves every text as it is. Cheap to copy; a context it was made from must outlive it.
class Translator {
public:
    Translator() = default;
    // The context's language; none for a null context.
    Translator(const ClientContext* context) : context_(context) {}
    Translator(const ClientContext& context) : context_(&context) {}
    template <typename F>
    requires(!std::same_as<std::decay_t<F>, Translator> && !std::is_convertible_v<F, const ClientContext*> &&
             std::is_invocable_r_v<std::string, const std::decay_t<F>&, const std::string&>) Translator(F function)
        : function_(std::move(function))
    {
    }

    // The translation of text; the text itself when this translator has no language.
    std::string operator()(const std::string& text) const;
    // Translates the window's caption and its children's texts with the context's language; a
    // function or an empty translator leaves them alone.
    void Dialog(CWnd* wnd) const;
    explicit operator bool() const { return context_ != nullptr || static_cast<bool>(function_); }

private:
    const ClientContext* context_ = nullptr;
    std::function<std::string(const std::string&)> function_;
};
