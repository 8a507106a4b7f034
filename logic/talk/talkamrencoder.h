// The process-wide AMR encoder of talk: created when the logic module starts (null when that failed:
// AMR blocks are then dropped) and released by the talk processor when the logic module stops.
#pragma once

void* TalkAmrEncoder();
void StartTalkAmrEncoder();
void ReleaseTalkAmrEncoder();
