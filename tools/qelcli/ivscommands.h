// qel-cli's analytics commands: a camera's rules from its DMS, the overlay of a live window, and
// a window's picture (video with its overlay) saved as a PNG file.
#pragma once

#include "tools/qelcli/clicommands.h"

CliOutcome CliIvsRules(CliContext& context, const CliArgs& args);
CliOutcome CliIvsDraw(CliContext& context, const CliArgs& args);
CliOutcome CliSnap(CliContext& context, const CliArgs& args);
