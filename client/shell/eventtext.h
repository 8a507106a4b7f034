// The one-line texts the operator sees for the logic module's results and notifications (the
// information centre, the notifier, message boxes, video windows). FormatEventText builds the text
// of one record in the selected language and changes nothing; an empty text means "show nothing".
//
// The look-ups it needs (translation, device, decoder and channel names) come through
// IEventTextContext, so the text tables can be used with the data store or with a fixed fixture.
// Threads: any, as long as the context may be used there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "logic/core/logiccodes.h"
#include "logic/core/logicmessage.h"
#include "model/datastore/devicecodes.h"

// The record ids FormatEventText has texts for.
enum EventTextId : int32_t {
    ETI_GrantResult = 1,
    ETI_CmsConnection = LOT_Ui_ConnectionState,
    ETI_ReloginResult = LOT_Ui_ReloginResult,
    ETI_LiveOpenFailed = LOT_Ui_LiveState,
    ETI_DeviceStatus = LOT_Ui_DeviceStatus,
    ETI_TransportChanged = LOT_Ui_TransportSwitch,
    ETI_UserChanged = LOT_Ui_GroupChanged,
    ETI_GrantLost = LOT_Ui_MapChanged,
    ETI_TalkEnded = LOT_Ui_TalkEnded,
    ETI_Alarm = 13,  // the alarm processor's information-centre record (UEV_AlarmRecord)
    ETI_PlaybackEnded = LOT_Ui_PlaybackEvent,
    ETI_LocalRecordClosed = LOT_Ui_LocalRecordStopped,
    ETI_SessionStartFailed = LOT_Ui_TalkMemberFailed,
    ETI_ServerFault = LOT_Ui_SystemAlarm,
    ETI_MediaServerGone = LOT_Live_ServerNotice,
    ETI_RecordQueryFailed = LOT_Play_QueryRecord,
    ETI_PlaybackOpenFailed = LOT_Play_Start,
    ETI_StorageServerGone = LOT_Play_ServerNotice,
    ETI_DeviceStatusAnswer = LOT_Cms_DeviceStatus,
    ETI_MatrixStartFailed = LOT_Cms_StartMatrix,
    ETI_MatrixControlFailed = LOT_Cms_ControlMatrix,
    ETI_UpdateAddress = LOT_Cms_QueryFile,
    ETI_TalkStartFailed = LOT_Talk_Start,
    ETI_AlarmRecordQueryFailed = LOT_Alarm_RecordByAlarm,
};

class IEventTextContext {
public:
    struct Device {
        std::string name;
        int32_t typeCode = 0;
    };
    virtual ~IEventTextContext() = default;
    // The text in the selected language (the text itself when there is none).
    virtual std::string Translate(const std::string& text) const = 0;
    // The device of the id; none when the data store has no such device.
    virtual std::optional<Device> FindDevice(const std::string& deviceId) const = 0;
    // The name of the decoder node of the id; none when unknown.
    virtual std::optional<std::string> FindDecoderName(const std::string& decoderId) const = 0;
    // The name of the device's video channel (alarmInput false) or alarm input with the zero-based
    // number; empty when there is no such node.
    virtual std::string ChannelName(const std::string& deviceId, int32_t number, bool alarmInput) const = 0;
};

std::string FormatEventText(const LOGIC_COMMAND& record, const IEventTextContext& context);

namespace qel::eventtext {

using Arg = std::variant<std::string, int64_t>;

// Fills "%s" and "%d" in order from args ("%%" gives "%"); an argument of the other kind is
// written as text (a number in decimal); a conversion without an argument is left out. Any other
// "%" is copied as it stands.
std::string Fill(const std::string& format, const std::vector<Arg>& args);
// The conversions of a format in order, e.g. "sd" for "%s ... %d".
std::string Conversions(const std::string& format);

}  // namespace qel::eventtext
