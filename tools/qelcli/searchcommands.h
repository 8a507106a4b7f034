// qel-cli's commands for what the CMS keeps about recorded video: video tags (saved with 1211,
// found with 1212) and the alarm log (searched with 2302, an alarm's linked records with 2303).
// Times are seconds since 1970, "now", or "-N" (N seconds before now).
#pragma once

#include "tools/qelcli/clicommands.h"

// tag add CAMERA TIME SUBJECT [CONTENT] | tag update ID CAMERA TIME SUBJECT [CONTENT] | tag delete ID
CliOutcome TagSave(CliContext& context, const CliArgs& args);
// tags KEYWORDS [KEY=VALUE ...]: KEYWORDS "-" for none; keys department, device, camera, from, to,
// created-from, created-to.
CliOutcome TagQuery(CliContext& context, const CliArgs& args);
// tagtypes: the tag types the CMS sent.
CliOutcome TagTypes(CliContext& context, const CliArgs& args);
// alarms DEVICE NUMBER FROM TO TYPE: DEVICE "-" for any.
CliOutcome AlarmQuery(CliContext& context, const CliArgs& args);
// alarmrecords TIME PLAN: the records linked to an alarm.
CliOutcome AlarmRecords(CliContext& context, const CliArgs& args);
