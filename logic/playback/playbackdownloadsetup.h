// Sets a download session up from its start request and the stored request record as the start
// read it: the folder, the name template and the current file name, the span, the written and
// received counts, and for a resume the scan of the existing file; then opens the file. What it
// learns on the way (a resumed span's name and received estimate) is written to the store.
#pragma once

#include <cstdint>

#include "logic/core/logicmessage.h"
#include "logic/playback/playbackrequests.h"
#include "logic/playback/playbackstreamtable.h"

class CDataCenter;

// task: the stream's task (null for a direct start, which reads the start request's folder and
// name); direct: the last frame time comes from the session's own scan. 0, or -1 when the file
// cannot be opened.
int32_t PreparePlaybackDownload(CDataCenter& store, CPlaybackSession& session, const LOGIC_MESSAGE& start,
                                const playbackreq::Stored& request, const PLAYBACK_TASK* task, bool direct);
