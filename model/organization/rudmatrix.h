// A video matrix: a device (its encoder part) with a decoder part of its own.
#pragma once

#include <cstdint>

#include "model/organization/nodetext.h"
#include "model/organization/ruddevice.h"

class RUDServer;

class RUDMatrix : public RUDDevice {
public:
    // type reads "MATRIX"; a new matrix has no decoder part.
    explicit RUDMatrix(RUDXmlNode* parent) : RUDDevice(RUD_NODE_MATRIX, parent) { type.Set("MATRIX"); }
    ~RUDMatrix() override;
    RUDMatrix* Clone() const;

    int32_t decodermode = 0;
    int32_t logintype = 0;
    int32_t proxyport = 0;
    NodeText<256> registerid;
    int32_t slot = 0;
    int32_t decoderchan = 0;
    RUDServer* decoder = nullptr;  // owned; the reader always gives a matrix one
};
