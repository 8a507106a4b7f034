/*
 * Loads and stores the TV-wall alarm missions and their time periods as two sections under one
 * root. Each set owns its objects in a map ordered by id and has a single built-in cursor, so two
 * walks over the same set disturb each other. Reading replaces the record that has the same id and
 * leaves other ids alone. Writing puts out the missions, then the periods, each in ascending id
 * order. A pointer handed out is good until its record is deleted, replaced or cleared.
 */
#include "model/documents/xmlalarmlinktvwallparser.h"

#include <tinyxml.h>

#include <cstring>

#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

namespace {

constexpr int kMissingNumber = -401;
constexpr int kMissingText = -402;

}  // namespace

LinkPeriodSet::~LinkPeriodSet()
{
    Clear();
    idCreator = 0;
}

// Deletes the old period first instead of overwriting its slot, so that the cursor is taken off it
// before it is freed. Pointers to the replaced period dangle afterwards.
LinkPeriod* LinkPeriodSet::AddPeriod(int32_t id)
{
    DeletePeriod(id);
    auto& slot = periods_[id];
    slot = std::make_unique<LinkPeriod>(id);
    return slot.get();
}

int LinkPeriodSet::DeletePeriod(int32_t id)
{
    auto it = periods_.find(id);
    if (it == periods_.end())
        return -1;
    // The cursor has to let go before the erase, which invalidates iterators to this node; those
    // to other nodes stay valid.
    cursor_.Drop(it);
    periods_.erase(it);
    return 0;
}

void LinkPeriodSet::Clear()
{
    cursor_.Reset();
    periods_.clear();
}

LinkPeriod* LinkPeriodSet::GetFirstPeriod()
{
    return cursor_.First(periods_) ? cursor_.Position()->second.get() : nullptr;
}

LinkPeriod* LinkPeriodSet::GetNextPeriod()
{
    return cursor_.Next(periods_) ? cursor_.Position()->second.get() : nullptr;
}

int LinkPeriodSet::ReadXml(TiXmlElement* root)
{
    TiXmlElement* element = root->FirstChildElement("AlarmLinkPeriod");
    if (element == nullptr)
        return -1;
    if (!docxml::GetInt(element, "idCreator", &idCreator))
        return kMissingNumber;
    // The status of a single period is not passed on: one without an id adds nothing, and the loop
    // goes on to the next.
    for (TiXmlElement* p = element->FirstChildElement("Period"); p != nullptr; p = p->NextSiblingElement("Period"))
        ReadPeriod(p);
    return 0;
}

// The first missing field ends the reading, and from AddPeriod on any earlier period with this id
// is already gone. For example, id 3 with a name but no begintime returns -402 and leaves period 3
// with that name, all times 0 and enable 0.
int LinkPeriodSet::ReadPeriod(TiXmlElement* element)
{
    int32_t id = 0;
    if (!docxml::GetInt(element, "id", &id))
        return kMissingNumber;
    LinkPeriod* period = AddPeriod(id);
    const char* name = docxml::GetText(element, "name");
    if (name == nullptr)
        return kMissingText;
    docxml::CopyField(period->name, name);
    const char* begin = docxml::GetText(element, "begintime");
    if (begin == nullptr)
        return kMissingText;
    ParseHourMinute(begin, &period->beginHour, &period->beginMinute);
    const char* end = docxml::GetText(element, "endtime");
    if (end == nullptr)
        return kMissingText;
    ParseHourMinute(end, &period->endHour, &period->endMinute);
    if (!docxml::GetInt(element, "alarmschemeId", &period->alarmschemeId))
        return kMissingNumber;
    int32_t enable = 0;
    if (!docxml::GetInt(element, "enable", &enable))
        return kMissingNumber;
    // Every non-zero number counts as on, so a 2 is written back as 1. A plain cast to uint8_t
    // would turn 256 into 0.
    period->enable = enable != 0 ? 1 : 0;
    return 0;
}

int LinkPeriodSet::WriteXml(TiXmlElement* root)
{
    // Written even when there are no periods, since idCreator is kept here and ReadXml requires
    // it.
    TiXmlElement* element = docxml::AppendElement(root, "AlarmLinkPeriod");
    docxml::SetInt(element, "idCreator", idCreator);
    for (const auto& [id, period] : periods_)
        WritePeriod(element, *period);
    return 0;
}

int LinkPeriodSet::WritePeriod(TiXmlElement* parent, const LinkPeriod& period)
{
    TiXmlElement* element = docxml::AppendElement(parent, "Period");
    docxml::SetInt(element, "id", period.id);
    docxml::SetText(element, "name", period.name);
    docxml::SetHourMinute(element, "begintime", period.beginHour, period.beginMinute);
    docxml::SetHourMinute(element, "endtime", period.endHour, period.endMinute);
    docxml::SetInt(element, "alarmschemeId", period.alarmschemeId);
    docxml::SetInt(element, "enable", period.enable);
    return 0;
}

XMLAlarmLinkTvWallParser::~XMLAlarmLinkTvWallParser() = default;

AlarmLinkCfg* XMLAlarmLinkTvWallParser::FindCfg(int32_t id)
{
    // Uses find because operator[] would insert a null mission for an unknown id, which WriteCfgs
    // would then dereference.
    auto it = cfgs_.find(id);
    return it != cfgs_.end() ? it->second.get() : nullptr;
}

AlarmLinkCfg* XMLAlarmLinkTvWallParser::AddCfg(int32_t id)
{
    DeleteCfg(id);
    auto& slot = cfgs_[id];
    slot = std::make_unique<AlarmLinkCfg>();
    // The constructor call does not pass the id, so it is set here to agree with the map key.
    slot->id = id;
    return slot.get();
}

int XMLAlarmLinkTvWallParser::DeleteCfg(int32_t id)
{
    auto it = cfgs_.find(id);
    if (it == cfgs_.end())
        return -1;
    cursor_.Drop(it);
    cfgs_.erase(it);
    return 0;
}

void XMLAlarmLinkTvWallParser::ClearCfgs()
{
    cursor_.Reset();
    cfgs_.clear();
}

AlarmLinkCfg* XMLAlarmLinkTvWallParser::GetFirstCfg()
{
    return cursor_.First(cfgs_) ? cursor_.Position()->second.get() : nullptr;
}

AlarmLinkCfg* XMLAlarmLinkTvWallParser::GetNextCfg()
{
    return cursor_.Next(cfgs_) ? cursor_.Position()->second.get() : nullptr;
}

// The comparison is exact, including case. After a hit the cursor stays on that mission, so
// GetNextCfg continues behind it; after a miss the walk has run to the end.
bool XMLAlarmLinkTvWallParser::HasCfgName(const char* name)
{
    if (name == nullptr)
        return false;
    for (AlarmLinkCfg* cfg = GetFirstCfg(); cfg != nullptr; cfg = GetNextCfg())
        if (std::strcmp(cfg->name, name) == 0)
            return true;
    return false;
}

int XMLAlarmLinkTvWallParser::ReadCfgs(TiXmlElement* root)
{
    TiXmlElement* element = root->FirstChildElement("AlarmLinkCfgs");
    if (element == nullptr)
        return -1;
    if (!docxml::GetInt(element, "idCreator", &idCreator))
        return kMissingNumber;
    for (TiXmlElement* c = element->FirstChildElement("AlarmLinkCfg"); c != nullptr;
         c = c->NextSiblingElement("AlarmLinkCfg")) {
        int32_t id = 0;
        // A mission without an id ends the whole section, unlike a period without one, which is
        // passed over.
        if (!docxml::GetInt(c, "id", &id))
            return kMissingNumber;
        AddCfg(id)->ReadXml(c);
    }
    return 0;
}

int XMLAlarmLinkTvWallParser::WriteCfgs(TiXmlElement* root)
{
    TiXmlElement* element = docxml::AppendElement(root, "AlarmLinkCfgs");
    docxml::SetInt(element, "idCreator", idCreator);
    for (const auto& [id, cfg] : cfgs_) {
        // A negative code stops at this mission, and WriteXml then returns it before the periods
        // are written, so the TiXmlDocument is left partly filled.
        const int rc = cfg->WriteXml(element);
        if (rc < 0)
            return rc;
    }
    return 0;
}

int XMLAlarmLinkTvWallParser::WriteXml(TiXmlDocument* doc)
{
    TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, "AlarmLinkTvWall");
    const int rc = WriteCfgs(root);
    if (rc < 0)
        return rc;
    return periods.WriteXml(root);
}

// Only a missing root fails, and then the current content is untouched. The codes of the two
// sections go no further, so a caller who must know whether missions were found has to call
// ReadCfgs itself.
int XMLAlarmLinkTvWallParser::Read(TiXmlDocument* doc)
{
    TiXmlElement* root = docxml::FindRoot(doc, "AlarmLinkTvWall");
    if (root == nullptr)
        return docxml::kNoRoot;
    // Missions and periods stand alone: a document without either still loads.
    ReadCfgs(root);
    periods.ReadXml(root);
    return docxml::kOk;
}

int XMLAlarmLinkTvWallParser::FillDocument(TiXmlDocument* doc)
{
    return Read(doc);
}
