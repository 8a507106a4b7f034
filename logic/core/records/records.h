// Every typed record of the logic module's messages (see recordslots.h for how a record is made).
#pragma once

#include "logic/core/records/alarmrecords.h"
#include "logic/core/records/clientrecords.h"
#include "logic/core/records/cmsrecords.h"
#include "logic/core/records/corerecords.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/core/records/ptzrecords.h"
#include "logic/core/records/talkrecords.h"
