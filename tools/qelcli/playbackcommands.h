// qel-cli's recorded-video commands: record lists, playback into windows 1..36 (each the decode
// channel of that number minus one; with --decode its pictures go to an offscreen video surface
// and "stop" says how many were shown), seeking, speed, pause, and downloads that print their
// progress and the file parts they finish. FROM and TO are seconds since 1970, "now", or "-N"
// (N seconds before now). "direct" reaches the device through its SDK instead of the CMS and the
// media server.
#pragma once

#include <cstdint>
#include <string>

#include "tools/qelcli/clicommands.h"

CliOutcome PlaybackRecords(CliContext& context, const CliArgs& args);
CliOutcome PlaybackPlay(CliContext& context, const CliArgs& args);
CliOutcome PlaybackSeek(CliContext& context, const CliArgs& args);
CliOutcome PlaybackSpeed(CliContext& context, const CliArgs& args);
// Asks for a picture of what a playback window decodes (a JPEG file; none for a direct playback);
// with --decode it first waits, within the time-out, for the window's first shown picture.
CliOutcome PlaybackPicture(CliContext& context, const CliArgs& args);
CliOutcome PlaybackDownload(CliContext& context, const CliArgs& args);
CliOutcome PlaybackStop(CliContext& context, const CliArgs& args);
// "pause" and "resume" of a playback window; other windows are live view's.
CliOutcome PauseWindow(CliContext& context, const CliArgs& args);
CliOutcome ResumeWindow(CliContext& context, const CliArgs& args);

// A time word (seconds since 1970, "now", or "-N"); false, with a line saying why, for another word.
bool CliTimeWord(CliContext& context, const std::string& word, int64_t* out);

// Every message the module reports (the driver's observer calls it): playback events are kept.
void ObservePlayback(const LOGIC_MESSAGE& msg);
// With decoding on, playback windows draw into offscreen surfaces.
void SetPlaybackDecode(bool on);
