// A protocol response handed to the requester inside an answer: the answer carries a 32-bit handle
// of OV_HandleRegistry (records::ResponseHandle; never a pointer cut to 32 bits). The sender attaches
// it with one reference for the receiver; the receiver takes it once and releases that reference when done.
#pragma once

#include "logic/core/logicmessage.h"

class RUDMessage;

// Adds a reference to response for the receiver and puts its handle into the answer (0 for null).
void AttachResponseObject(LOGIC_COMMAND& answer, RUDMessage* response);
// The response of the answer's handle, now the caller's with that reference (the caller releases it once);
// null when there is none or it was already taken from another copy of the answer.
RUDMessage* TakeResponseObject(const LOGIC_COMMAND& answer);
// Releases the response of an answer nobody will read (one that is dropped).
void DiscardResponseObject(const LOGIC_COMMAND& answer);
