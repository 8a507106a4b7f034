// A decoder, and the decoder part of a video matrix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/organization/noderights.h"
#include "model/organization/nodetext.h"
#include "model/organization/rudnodemap.h"
#include "model/organization/rudxmlnode.h"

class RUDChannel;

class RUDServer : public RUDXmlNode {
public:
    explicit RUDServer(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_SERVER, parent) {}
    ~RUDServer() override;
    // A parentless deep copy with its channels and children; none when memory runs out.
    RUDServer* Clone() const;

    // Channels keyed by their zero-based number: -1 for none or a number already present.
    int AddChannel(int32_t number, RUDChannel* channel);
    RUDChannel* GetChannel(int32_t number) const;
    // Room for this many channel children in all, made once (a reader that counted them first).
    void ReserveChannels(size_t count);
    RUDChannel* GetFirstChannel();
    RUDChannel* GetNextChannel();
    // The number of channel children (not the channel field).
    int GetChannelCount() const;

    NodeText<32> id;
    NodeText<32> type;
    NodeText<256> title;
    NodeRights rights;
    int32_t channel = 0;
    NodeText<128> coding;
    int32_t typeId = -1;  // "typeid" (a keyword in C++)
    int32_t decodermode = 0;

private:
    RUDNumberedNodes<RUDChannel> channels_;
};
