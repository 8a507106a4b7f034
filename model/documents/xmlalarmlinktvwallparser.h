// The user's TV-wall alarm-link missions and the time periods that say which mission is in force
// at which time of day. Root "AlarmLinkTvWall"; the CMS keeps it as the user file
// "MatrixAlarmLink.xml", the TV-wall dialogs export and import it as "TVMatrixAlarmLink.xml".
// Plain document: status codes only. Reading merges into the current content.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "model/documents/alarmlinkcfg.h"
#include "model/documents/doccursor.h"
#include "model/documents/xmldocio.h"

class TiXmlDocument;
class TiXmlElement;

struct LinkPeriod {
    explicit LinkPeriod(int32_t periodId) : id(periodId) {}
    int32_t GetId() const { return id; }

    int32_t beginHour = 0;
    int32_t beginMinute = 0;
    int32_t endHour = 0;
    int32_t endMinute = 0;
    int32_t alarmschemeId = 0;  // the mission in force during the period
    uint8_t enable = 0;
    char name[32] = {};
    int32_t id;
};

class LinkPeriodSet {
public:
    LinkPeriodSet() = default;
    ~LinkPeriodSet();
    LinkPeriodSet(const LinkPeriodSet&) = delete;
    LinkPeriodSet& operator=(const LinkPeriodSet&) = delete;

    // A new zeroed period, replacing any period with that id.
    LinkPeriod* AddPeriod(int32_t id);
    int DeletePeriod(int32_t id);
    void Clear();
    LinkPeriod* GetFirstPeriod();
    LinkPeriod* GetNextPeriod();

    // "AlarmLinkPeriod" under the root: -1 without it, -401 without "idCreator", else 0.
    int ReadXml(TiXmlElement* root);
    int WriteXml(TiXmlElement* root);
    // One "Period": -401 a number missing, -402 a text missing; the period stays as far as read.
    int ReadPeriod(TiXmlElement* element);
    int WritePeriod(TiXmlElement* parent, const LinkPeriod& period);

    int32_t idCreator = 0;

private:
    using Periods = std::map<int32_t, std::unique_ptr<LinkPeriod>>;
    Periods periods_;
    docxml::Cursor<Periods> cursor_;
};

class XMLAlarmLinkTvWallParser : public docxml::PlainDocument<XMLAlarmLinkTvWallParser> {
public:
    XMLAlarmLinkTvWallParser() = default;
    ~XMLAlarmLinkTvWallParser();
    XMLAlarmLinkTvWallParser(const XMLAlarmLinkTvWallParser&) = delete;
    XMLAlarmLinkTvWallParser& operator=(const XMLAlarmLinkTvWallParser&) = delete;

    // 0, -101 (no path), -102 (not loaded), -201 (no root). Missions and periods of the file
    // replace those with the same ids; the others stay.
    // (LoadFile, SaveFile, ParseString and ToString come from docxml::PlainDocument.)
    int FillDocument(TiXmlDocument* doc);  // the parsed document read in
    // 0, -101 (no, empty or unparsable text), -201.
    int WriteXml(TiXmlDocument* doc);

    AlarmLinkCfg* FindCfg(int32_t id);
    // A new empty mission with the id, replacing any mission with that id.
    AlarmLinkCfg* AddCfg(int32_t id);
    int DeleteCfg(int32_t id);
    void ClearCfgs();
    AlarmLinkCfg* GetFirstCfg();
    AlarmLinkCfg* GetNextCfg();
    // Walks the missions with the document's own cursor, so a caller's walk is moved.
    bool HasCfgName(const char* name);

    // "AlarmLinkCfgs" under the root: -1 without it, -401 without "idCreator" or at a mission
    // without "id" (missions read before stay), else 0.
    int ReadCfgs(TiXmlElement* root);
    int WriteCfgs(TiXmlElement* root);

    int32_t idCreator = 0;
    LinkPeriodSet periods;

private:
    int Read(TiXmlDocument* doc);

    using Cfgs = std::map<int32_t, std::unique_ptr<AlarmLinkCfg>>;
    Cfgs cfgs_;
    docxml::Cursor<Cfgs> cursor_;
};
