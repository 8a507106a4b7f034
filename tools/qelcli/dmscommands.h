// qel-cli commands that reach the devices through their DMS sessions: PTZ, presets, the PTZ lock,
// alarm outputs, what the grants have routed, and cameras handed to a TV-wall decoder (through the
// CMS).
#pragma once

#include "tools/qelcli/clicommands.h"

CliOutcome CliPtz(CliContext& context, const CliArgs& args);
CliOutcome CliPreset(CliContext& context, const CliArgs& args);
CliOutcome CliPtzLock(CliContext& context, const CliArgs& args);
CliOutcome CliAlarmOut(CliContext& context, const CliArgs& args);
CliOutcome CliRoutes(CliContext& context, const CliArgs& args);
CliOutcome CliMatrix(CliContext& context, const CliArgs& args);
