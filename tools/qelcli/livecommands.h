// qel-cli's live-view commands: windows 1..36, each an offscreen video surface the engine's
// players draw into; "open", "close", "pause", "resume", and with --decode a line of frames per
// second per window every few seconds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/qelcli/clicommands.h"

constexpr int32_t kCliWindows = 36;

CliOutcome LiveOpen(CliContext& context, const CliArgs& args);
CliOutcome LiveClose(CliContext& context, const CliArgs& args);
CliOutcome LivePause(CliContext& context, const CliArgs& args);
CliOutcome LiveResume(CliContext& context, const CliArgs& args);

// The surface and camera of an open window (by number); false when it shows nothing.
bool LiveWindowOf(int32_t number, uint32_t* surface, std::string* camera);

// Every message the module reports (the driver's observer calls it): window states are kept.
void ObserveLive(const LOGIC_MESSAGE& msg);

// Starts (or stops) the re-opening of windows whose stream ended by itself (notification 7: the
// media server gone, stopped by the CMS, the device disconnected), as the client's grid does: at
// once, then every second while the open fails ("window N CAMERA MODE: playing again").
void StartLiveReopen(const CliContext& context);
void StopLiveReopen();

// Starts (or stops) the frames-per-second lines of --decode: every periodMs, one line per open window.
void StartLiveDecodeReport(const std::function<void(const std::string&)>& print, int32_t periodMs);
void StopLiveDecodeReport();
