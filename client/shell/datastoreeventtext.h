// The event texts' look-ups over the running client: names from the data store, translations from
// the selected language.
#pragma once

#include "client/shell/eventtext.h"

class CDataCenter;
class CInitLanguage;

class CDataStoreEventTextContext : public IEventTextContext {
public:
    // language may be null: texts stay as they are.
    CDataStoreEventTextContext(CDataCenter& store, const CInitLanguage* language) : store_(store), language_(language)
    {
    }

    std::string Translate(const std::string& text) const override;
    std::optional<Device> FindDevice(const std::string& deviceId) const override;
    std::optional<std::string> FindDecoderName(const std::string& decoderId) const override;
    std::string ChannelName(const std::string& deviceId, int32_t number, bool alarmInput) const override;

private:
    CDataCenter& store_;
    const CInitLanguage* language_;
};
