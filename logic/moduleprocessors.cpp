/*
 * Builds the feature processors and hands each to the CLogicMdlImp under its LM_ identifier. Every
 * processor is constructed with a pointer to that same logic object, so the object has to exist
 * before this runs and stay at its address while they use it.
 */
#include <memory>

#include "logic/alarm/alarmsearchprocessor.h"
#include "logic/cms/cmscommmdl.h"
#include "logic/cms/cmsdatastore.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/processorfactory.h"
#include "logic/ivs/ivsprocessor.h"
#include "logic/live/realmonitorprocessor.h"
#include "logic/playback/playbackprocessor.h"
#include "logic/proxy/proxyprocessor.h"
#include "logic/ptz/ptzprocessor.h"
#include "logic/talk/devtalkprocessor.h"

// The data store gets no install call of its own: it is built from the logic's data center and
// given to the CMS processor's constructor.
void InstallModuleProcessors(CLogicMdlImp& logic)
{
    // The processors join in their fixed order (CMS, live view, playback, PTZ, talk, data store,
    // alarm search, proxy, IVS) as they are built.
    logic.InstallProcessor(
        LM_CMS, std::make_unique<CCMSCommMdl>(&logic, std::make_unique<CCmsDataStore>(logic.GetDataCenter())));
    logic.InstallProcessor(LM_PTZ, std::make_unique<CPTZProcessor>(&logic));
    logic.InstallProcessor(LM_TALK, std::make_unique<CDevTalkProcessor>(&logic));
    logic.InstallProcessor(LM_ALARM_SEARCH, std::make_unique<CAlarmSearchProcessor>(&logic));
    logic.InstallProcessor(LM_IVS, std::make_unique<CIVSProcessor>(&logic));
    logic.InstallProcessor(LM_LIVE_VIEW, std::make_unique<CRealMonitorProcessor>(&logic));
    logic.InstallProcessor(LM_PROXY, std::make_unique<CProxyProcessor>(&logic));
    logic.InstallProcessor(LM_PLAYBACK, std::make_unique<CPlaybackProcessor>(&logic));
}
