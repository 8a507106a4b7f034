/*
 * Forwards the calls to the module it owns; PostRequest first turns the command into a message
 * from the UI.
 */
#include "logic/core/logicmdl.h"

#include "logic/core/processorfactory.h"

CLogicMdl::CLogicMdl(int32_t serverKey) : imp_(new CLogicMdlImp(serverKey))
{
    // Needs the finished module, since the processors are installed into it.
    InstallModuleProcessors(*imp_);
}

CLogicMdl::~CLogicMdl()
{
    delete imp_;
}

int32_t CLogicMdl::SetCallback(LogicCallback callback, int32_t userValue)
{
    return imp_->SetCallback(callback, userValue);
}

int32_t CLogicMdl::Start()
{
    return imp_->Start();
}

int32_t CLogicMdl::Stop()
{
    return imp_->Stop();
}

int32_t CLogicMdl::PostRequest(const LOGIC_COMMAND& command)
{
    return imp_->PutMessage(MakeUiMessage(command));
}

CDataCenter* CLogicMdl::GetDataCenter()
{
    return imp_->GetDataCenter();
}
