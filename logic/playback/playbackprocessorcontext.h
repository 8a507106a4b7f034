// What the playback processor's parts share: the processor itself (its kept messages, its
// requests, its answers), the logic module (the data store, the way to the UI), the tables, the
// sources and the listener the sessions report to.
#pragma once

#include <cstdint>

#include "logic/core/logicmdlimp.h"
#include "logic/core/processorbase.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/playbacksession.h"
#include "logic/playback/playbacksources.h"
#include "logic/playback/playbackstreamtable.h"

class CDataCenter;

namespace playbackproc {

struct PlaybackContext {
    CProcessorBase& processor;
    CLogicMdlImp* owner;
    CPlaybackStreamTable& table;
    CPlaybackSources& sources;
    IPlaybackListener& listener;

    CDataCenter* Store() const { return owner->GetDataCenter(); }
    // To the UI (or any module) through the logic module.
    void Post(const LOGIC_MESSAGE& msg) const
    {
        if (processor.Parent() != nullptr) {
            processor.Parent()->PutMessage(msg);
        }
    }
    void Answer(const LOGIC_MESSAGE& original, int32_t result, int32_t param0) const
    {
        LOGIC_MESSAGE answer = CProcessorBase::BuildResponse(original, result);
        records::PlaybackAnswer{.value = param0}.Write(answer);
        Post(answer);
    }
};

}  // namespace playbackproc
