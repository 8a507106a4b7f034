// qel-cli commands of the client's configuration handler: uploading the user's documents, fetching
// an alarm scheme's parts and changing the password. The handler waits for each answer as the
// client does; its questions and messages are printed.
#pragma once

#include "tools/qelcli/clicommands.h"

CliOutcome CliUpload(CliContext& context, const CliArgs& args);
CliOutcome CliFetchScheme(CliContext& context, const CliArgs& args);
CliOutcome CliPassword(CliContext& context, const CliArgs& args);
