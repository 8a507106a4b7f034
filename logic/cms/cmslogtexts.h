// The CMS session's own log lines, word for word (operators and support search the logs for
// them). Logged at LOG_INFO through the process's logger (a relogin's failures); the routine steps
// of every request (the connection check's, a tag request kept and answered) and of a loss and its
// relogin (the close, the relogin process, each reconnect check, the relogin's login step) at
// LOG_FINE: debug lines, which the log file has when its level asks for them and a console never.
#pragma once

namespace cmslog {

constexpr char kCheckConnection[] = "CCMSCommMdl::CheckConnection";
constexpr char kCheckConnectionConnected[] = "CCMSCommMdl::CheckConnection m_bConnect";
constexpr char kCheckConnectionStart[] = "CCMSCommMdl::CheckConnection go to start";
constexpr char kOnClose[] = "CCMSCommMdl::onClose";
constexpr char kReloginProcess[] = "CallReloginProcess";
constexpr char kReloginProcessBusy[] = "CallReloginProcess m_bReconnecting";
constexpr char kReloginProcessStart[] = "CallReloginProcess start reconnect";
constexpr char kReloginResult[] = "OnReloginResultNotify";
constexpr char kReloginResultAgain[] = "OnReloginResultNotify need relogin";
constexpr char kReconnectTimer[] = "CCMSCommMdl::onTimeout ";
constexpr char kReconnectTimerSuccess[] = "CCMSCommMdl::onTimeout success";
constexpr char kLogout[] = "CCMSCommMdl send LOT_Cms_Logout ";
constexpr char kQueryTagKept[] = "CCMSCommMdl::HandleQueryTag->PushOriginalMsg";
constexpr char kSaveTagKept[] = "CCMSCommMdl::HandleSaveTag->PushOriginalMsg(%d)";
constexpr char kSaveTagAnswered[] = "CCMSCommMdl::OnSaveTagResponse->PopOriginalMsg(%d)";
constexpr char kQueryTagAnswered[] = "CCMSCommMdl::OnQueryTagResponse->PopOriginalMsg(%d) ";
constexpr char kQueryTagFound[] = "CCMSCommMdl::OnQueryTagResponse-> find data TAGINFO: %d ";
constexpr char kReloginLogin[] = "CReLoginThread::run Login_Step_Login";
constexpr char kReloginWait[] = "CReLoginThread::run WaitForSingleObject";
constexpr char kReloginSessionExists[] =
    "CReLoginThread::run Login_Step_Login == m_nLoginStep && CMS_ERROR_SESSION_EXIST";
constexpr char kReloginFailed[] = "CReLoginThread::run relogin failed";

}  // namespace cmslog
