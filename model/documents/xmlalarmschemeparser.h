// The alarm scheme document: the operator's alarm schemes (id, name) and six time periods, each
// naming the scheme in force during it. Root "AlarmScheme"; the CMS keeps it as "alarmScheme.xml".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "model/documents/doccursor.h"
#include "model/documents/xmlparserbase.h"

struct AlarmSchemePeriod {
    int32_t beginHour = 0;
    int32_t beginMinute = 0;
    int32_t endHour = 0;
    int32_t endMinute = 0;
    int32_t schemeId = 0;  // treated as unsigned; 0 names no scheme
};

struct AlarmSchemeInfo {
    uint32_t id = 0;
    std::string name;
};

class XMLAlarmSchemeParser : public XMLParserBase {
public:
    static constexpr unsigned kPeriodCount = 6;

    XMLAlarmSchemeParser() = default;
    ~XMLAlarmSchemeParser() override;

    // Codes: -201 no root, -202 no "AlarmPeriod", -203 no "Schemes", -301 a missing number
    // ("schemeId", "idCreator", "id"), -302 a missing text ("begintime", "endtime", "name").
    int ReadXml(TiXmlDocument* doc) override;
    int WriteXml(TiXmlDocument* doc) override;

    // Period 0 to 5 for editing in place; null for any other index.
    AlarmSchemePeriod* GetPeriod(unsigned index);
    AlarmSchemeInfo* FindScheme(uint32_t id);
    // Null for a null name. The new id is the counter plus one, skipping ids in use.
    AlarmSchemeInfo* AddScheme(const char* name);
    // 0, or -1 when there is no such scheme. Periods naming it are left as they are.
    int DeleteScheme(uint32_t id);
    // Ascending id order; null at the end.
    AlarmSchemeInfo* GetFirstScheme();
    AlarmSchemeInfo* GetNextScheme();
    // -1 for null; else replaces schemes, periods and the counter with copies of the other's.
    int CopyFrom(const XMLAlarmSchemeParser* other);

    uint32_t GetIdCreator() const { return idCreator_; }

private:
    using Schemes = std::map<uint32_t, std::unique_ptr<AlarmSchemeInfo>>;

    void ClearSchemes();
    void StoreScheme(uint32_t id, const char* name);

    AlarmSchemePeriod periods_[kPeriodCount];
    Schemes schemes_;
    docxml::Cursor<Schemes> cursor_;
    uint32_t idCreator_ = 0;
};
