// The alarm-to-matrix settings: whether alarm video goes to matrix outputs, the number of alarm
// video windows and, per matrix (decoder), the output channels alarm video uses. Root
// "AlarmMatrixConfig"; the CMS keeps it as "alarmMatrix.xml".
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "model/documents/doccursor.h"
#include "model/documents/xmlparserbase.h"

class AlarmMatrixEntry {
public:
    // The flag of a channel, 0 when the table has none; 1 means selected.
    int32_t IsChannelSelected(int32_t channel) const;
    void SetChannel(int32_t channel, int32_t flag);
    // Stores the text and selects every number of the list "1,2,5," (up to 15 characters per
    // number, atoi semantics). A last number without a final comma is taken as well. Flags
    // already set stay set.
    void ParseChannels(const char* text);
    // Rebuilds the list text: "%d," for each channel whose flag is exactly 1, ascending.
    const std::string& FormatChannels();
    const std::string& GetChannelText() const { return channelText_; }

    std::string id;

private:
    std::map<int32_t, int32_t> channels_;
    std::string channelText_;
};

class XMLAlarmMatrixParser : public XMLParserBase {
public:
    XMLAlarmMatrixParser() = default;
    ~XMLAlarmMatrixParser() override;

    // Codes: -1 no root, -301 a missing "enable" or "wndCount", -302 a "Matrix" without "id" or
    // "channels" (entries read before stay).
    int ReadXml(TiXmlDocument* doc) override;
    int WriteXml(TiXmlDocument* doc) override;

    // The entry of the id, created empty when missing (an existing one keeps its channels).
    AlarmMatrixEntry* AddMatrix(const char* id);
    AlarmMatrixEntry* FindMatrix(const char* id);
    int GetMatrixCount() const { return static_cast<int>(matrices_.size()); }
    void ClearMatrices();
    AlarmMatrixEntry* GetFirstMatrix();
    AlarmMatrixEntry* GetNextMatrix();
    // -1 for null; else copies enable, window count and all entries.
    int CopyFrom(const XMLAlarmMatrixParser* other);

    int32_t enable = 0;
    int32_t wndCount = 0;

private:
    using Matrices = std::map<std::string, AlarmMatrixEntry>;
    Matrices matrices_;
    docxml::Cursor<Matrices> cursor_;
};
