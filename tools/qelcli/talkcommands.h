// qel-cli's talk commands: "talk CAMERA [tone|FILE]" talks with a device (or one of its channels)
// in the device's own format, "broadcast GROUP" speaks to a broadcast group of the user's audio
// groups, "stoptalk" ends either. The microphone is a 1 kHz tone (the default) or a wave or raw
// 16-bit PCM file, looped.
#pragma once

#include "tools/qelcli/clicommands.h"

CliOutcome TalkStart(CliContext& context, const CliArgs& args);
CliOutcome TalkBroadcast(CliContext& context, const CliArgs& args);
CliOutcome TalkStop(CliContext& context, const CliArgs& args);
