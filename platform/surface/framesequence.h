// Numbers for the pictures publishers put into video frames (VideoFrame::sequence): unique in the
// process, never 0, so a window can tell a picture it has already converted from a new one, even
// when a frame's memory is filled again.
#pragma once

#include <cstdint>

uint64_t NextFrameSequence();
