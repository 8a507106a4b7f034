/*
 * Reads, writes and edits the alarm scheme document: a fixed table of periods and a map that owns
 * the schemes by id. ReadXml stores values as it goes, so an error leaves what was read up to that
 * point. Reading and AddScheme both store through StoreScheme, where a later scheme replaces an
 * earlier one with the same id. The cursor holds a place in the map, so it is reset or dropped
 * before its scheme is removed or replaced.
 */
#include "model/documents/xmlalarmschemeparser.h"

#include <tinyxml.h>

#include "model/documents/docids.h"
#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

namespace {
constexpr int kNoPeriods = -202;
constexpr int kNoSchemes = -203;
constexpr int kMissingNumber = -301;
constexpr int kMissingText = -302;
}  // namespace

XMLAlarmSchemeParser::~XMLAlarmSchemeParser() = default;

void XMLAlarmSchemeParser::ClearSchemes()
{
    cursor_.Reset();
    schemes_.clear();
}

void XMLAlarmSchemeParser::StoreScheme(uint32_t id, const char* name)
{
    auto info = std::make_unique<AlarmSchemeInfo>();
    info->id = id;
    info->name = name;
    auto it = schemes_.find(id);
    if (it != schemes_.end()) {
        // The assignment below destroys the old scheme, so a walk standing on it has to let go
        // first. Pointers to the old scheme handed out earlier end here too.
        cursor_.Drop(it);
        it->second = std::move(info);
    } else {
        schemes_.emplace(id, std::move(info));
    }
}

int XMLAlarmSchemeParser::ReadXml(TiXmlDocument* doc)
{
    // Only the schemes are cleared. Periods and the id counter keep their old values until the
    // text supplies new ones.
    ClearSchemes();
    TiXmlElement* root = docxml::FindRoot(doc, "AlarmScheme");
    if (root == nullptr)
        return docxml::kNoRoot;

    TiXmlElement* periods = root->FirstChildElement("AlarmPeriod");
    if (periods == nullptr)
        return kNoPeriods;
    TiXmlElement* period = periods->FirstChildElement("Period");
    // Elements after the sixth are ignored; with fewer than six, the remaining table rows keep
    // what they held.
    for (unsigned i = 0; i < kPeriodCount && period != nullptr; ++i) {
        const char* begin = docxml::GetText(period, "begintime");
        const char* end = docxml::GetText(period, "endtime");
        if (begin == nullptr || end == nullptr)
            return kMissingText;
        uint32_t schemeId = 0;
        if (!docxml::GetUInt(period, "schemeId", &schemeId))
            return kMissingNumber;
        // The row is touched only after all three attributes were found, so an incomplete element
        // changes nothing in it.
        AlarmSchemePeriod& p = periods_[i];
        p.schemeId = static_cast<int32_t>(schemeId);
        // A malformed time keeps the period's earlier hour and minute.
        ParseHourMinute(begin, &p.beginHour, &p.beginMinute);
        ParseHourMinute(end, &p.endHour, &p.endMinute);
        period = period->NextSiblingElement("Period");
    }

    TiXmlElement* schemes = root->FirstChildElement("Schemes");
    if (schemes == nullptr)
        return kNoSchemes;
    if (!docxml::GetUInt(schemes, "idCreator", &idCreator_))
        return kMissingNumber;
    for (TiXmlElement* e = schemes->FirstChildElement("Scheme"); e != nullptr; e = e->NextSiblingElement("Scheme")) {
        uint32_t id = 0;
        if (!docxml::GetUInt(e, "id", &id))
            return kMissingNumber;
        const char* name = docxml::GetText(e, "name");
        if (name == nullptr)
            return kMissingText;
        StoreScheme(id, name);
    }
    return docxml::kOk;
}

int XMLAlarmSchemeParser::WriteXml(TiXmlDocument* doc)
{
    TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, "AlarmScheme");
    TiXmlElement* periods = docxml::AppendElement(root, "AlarmPeriod");
    for (const AlarmSchemePeriod& p : periods_) {
        TiXmlElement* e = docxml::AppendElement(periods, "Period");
        docxml::SetHourMinute(e, "begintime", p.beginHour, p.beginMinute);
        docxml::SetHourMinute(e, "endtime", p.endHour, p.endMinute);
        // Written as unsigned: a stored -1 comes out as 4294967295, which reads back to the same
        // bits.
        docxml::SetUInt(e, "schemeId", static_cast<uint32_t>(p.schemeId));
    }
    TiXmlElement* schemes = docxml::AppendElement(root, "Schemes");
    docxml::SetUInt(schemes, "idCreator", idCreator_);
    for (const auto& [id, info] : schemes_) {
        TiXmlElement* e = docxml::AppendElement(schemes, "Scheme");
        docxml::SetUInt(e, "id", id);
        docxml::SetText(e, "name", info->name.c_str());
    }
    return docxml::kOk;
}

AlarmSchemePeriod* XMLAlarmSchemeParser::GetPeriod(unsigned index)
{
    return index < kPeriodCount ? &periods_[index] : nullptr;
}

AlarmSchemeInfo* XMLAlarmSchemeParser::FindScheme(uint32_t id)
{
    auto it = schemes_.find(id);
    return it != schemes_.end() ? it->second.get() : nullptr;
}

AlarmSchemeInfo* XMLAlarmSchemeParser::AddScheme(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // With the counter at 2 and ids 1 to 5 in use, the new id is 6. Because the id is free,
    // StoreScheme never replaces a scheme here.
    const uint32_t id = docxml::NextFreeId(idCreator_, [this](uint32_t v) { return schemes_.count(v) != 0; });
    StoreScheme(id, name);
    return FindScheme(id);
}

int XMLAlarmSchemeParser::DeleteScheme(uint32_t id)
{
    auto it = schemes_.find(id);
    if (it == schemes_.end())
        return docxml::kNoEntry;
    // Erasing invalidates the map position, so the cursor must give it up beforehand. A walk that
    // stood on this scheme ends.
    cursor_.Drop(it);
    schemes_.erase(it);
    return docxml::kOk;
}

AlarmSchemeInfo* XMLAlarmSchemeParser::GetFirstScheme()
{
    return cursor_.First(schemes_) ? cursor_.Position()->second.get() : nullptr;
}

AlarmSchemeInfo* XMLAlarmSchemeParser::GetNextScheme()
{
    return cursor_.Next(schemes_) ? cursor_.Position()->second.get() : nullptr;
}

int XMLAlarmSchemeParser::CopyFrom(const XMLAlarmSchemeParser* other)
{
    if (other == nullptr)
        return docxml::kNoEntry;
    // Needed, not just quicker: ClearSchemes below would empty the source as well.
    if (other == this)
        return docxml::kOk;
    ClearSchemes();
    idCreator_ = other->idCreator_;
    for (unsigned i = 0; i < kPeriodCount; ++i)
        periods_[i] = other->periods_[i];
    // The map holds unique pointers, which cannot be copied, so each scheme is cloned into an
    // object of its own.
    for (const auto& [id, info] : other->schemes_)
        schemes_.emplace(id, std::make_unique<AlarmSchemeInfo>(*info));
    return docxml::kOk;
}
