// Sets a download session up from its start request and the stored request record: the folder,
// the name template and the current file name, the span, the written and received counts, and for
// a resume the scan of the existing file; then opens the file.
#pragma once

#include <cstdint>

#include "logic/core/logicmessage.h"
#include "logic/playback/playbackstreamtable.h"

class CDataCenter;

// task: the stream's task (null for a direct start, which reads the start request's folder and
// name); direct: the last frame time comes from the session's own scan. 0, or -1 when the record
// is gone or the file cannot be opened.
int32_t PreparePlaybackDownload(CDataCenter& store, CPlaybackSession& session, const LOGIC_MESSAGE& start,
                                const PLAYBACK_TASK* task, bool direct);
