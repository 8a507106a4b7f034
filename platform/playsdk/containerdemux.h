// The demux of the platform's framed stream (frame header, payload), with or without the 40-byte
// stream head in front.
#pragma once

#include <memory>

#include "platform/playsdk/mediademux.h"

// A demux when the head or the first bytes show the framed stream, else null.
std::unique_ptr<IMediaDemux> ProbeContainerDemux(const uint8_t* head, size_t headSize, const uint8_t* data,
                                                 size_t size);
// True when the 40 bytes are a stream head of the framed stream.
bool IsStreamHead(const uint8_t* head, size_t size);
