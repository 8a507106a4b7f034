/*
 * Implements a node that keeps its channels in its own numbered collection, apart from the
 * children held by RUDXmlNode. Adding, finding and walking channels pass straight to that
 * collection, while Clone has to copy both sets.
 */
#include "model/organization/rudserver.h"

#include <new>

#include "model/organization/rudchannel.h"
#include "model/organization/rudcopy.h"

RUDServer::~RUDServer()
{
    channels_.DeleteAll();
}

RUDServer* RUDServer::Clone() const
{
    auto* clone = new (std::nothrow) RUDServer(nullptr);
    if (clone == nullptr)
        return nullptr;
    RUDCopyText(clone->id, id);
    RUDCopyText(clone->type, type);
    RUDCopyText(clone->title, title);
    RUDCopyText(clone->coding, coding);
    clone->channel = channel;
    clone->typeId = typeId;
    clone->rights = rights;
    clone->decodermode = decodermode;
    // Must come before the first AddChannel, as the room is made once for all channels.
    clone->ReserveChannels(channels_.Size());
    for (const auto& item : channels_.Items()) {
        RUDChannel* channelClone = item.second->Clone();
        // The key is the source channel's number field. A clone that is refused has no owner yet
        // and is deleted here.
        if (channelClone != nullptr && clone->AddChannel(item.second->number, channelClone) != 0)
            delete channelClone;
    }
    // Copies the children held by the base class, which the channel loop does not reach.
    clone->CopyTree(this);
    return clone;
}

int RUDServer::AddChannel(int32_t number, RUDChannel* channel)
{
    return channels_.Add(number, channel, this);
}

RUDChannel* RUDServer::GetChannel(int32_t number) const
{
    return channels_.Find(number);
}

void RUDServer::ReserveChannels(size_t count)
{
    channels_.Reserve(count);
}

RUDChannel* RUDServer::GetFirstChannel()
{
    return channels_.First();
}

RUDChannel* RUDServer::GetNextChannel()
{
    return channels_.Next();
}

int RUDServer::GetChannelCount() const
{
    return static_cast<int>(channels_.Size());
}
