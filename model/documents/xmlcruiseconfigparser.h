// The PTZ cruises of one camera: named tours of presets, each point a preset and a stay time. Root
// "CruiseConfig"; the CMS keeps one text per camera. Plain document with text operations only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "model/documents/doccursor.h"

class TiXmlDocument;
class TiXmlElement;

struct PtzCruisePoint {
    int32_t id = 0;    // point id within the cruise
    int32_t code = 0;  // preset number
    int32_t stay = 0;  // seconds
};

class PtzCruise {
public:
    PtzCruise(int32_t cruiseId, const char* cruiseName);  // name cut to 31 characters

    // pointId + 1 becomes the new point's id and the counter; appended at the end of the tour.
    PtzCruisePoint* AddPoint(int32_t code, int32_t stay);
    // 0 after freeing the first point with the id, -1 when none. A cursor on it goes to the end.
    int DeletePoint(int32_t pointId);
    void ClearPoints();
    // Edit cursor (also used by the writer).
    PtzCruisePoint* GetFirstPoint();
    PtzCruisePoint* GetNextPoint();
    // Run cursor: cyclic, back to the first point after the last; null when there are no points
    // or the run was never started.
    PtzCruisePoint* GetFirstRunPoint();
    PtzCruisePoint* GetNextRunPoint();
    int GetPointCount() const { return static_cast<int>(points_.size()); }

    int32_t id;
    char name[32] = {};
    int32_t pointId = 0;  // the last point id given out

private:
    using Points = std::list<std::unique_ptr<PtzCruisePoint>>;
    Points points_;
    docxml::Cursor<Points> editCursor_;
    docxml::Cursor<Points> runCursor_;
};

class XMLCruiseConfigParser {
public:
    static constexpr int kTextLimit = 7168;

    XMLCruiseConfigParser() = default;
    ~XMLCruiseConfigParser();
    XMLCruiseConfigParser(const XMLCruiseConfigParser&) = delete;
    XMLCruiseConfigParser& operator=(const XMLCruiseConfigParser&) = delete;

    // -101 when the text does not parse (document unchanged); else replaces the content: -201 no
    // "CruiseConfig", -202 a missing attribute, -205/-206 a cruise/point not added, else 0.
    int ParseString(const char* text);
    // REQUIRES: buffer of kTextLimit bytes. -101 no buffer, -102 the text does not fit.
    int ToString(char* buffer, int* length);
    int ReadXml(TiXmlElement* root);
    int WriteXml(TiXmlDocument* doc);

    // Null for a null name; else appended (ids may repeat).
    PtzCruise* AddCruise(int32_t id, const char* name);
    bool HasCruise(int32_t id);
    PtzCruise* FindCruise(int32_t id);
    int DeleteCruise(int32_t id);
    void ClearCruises();
    PtzCruise* GetFirstCruise();
    PtzCruise* GetNextCruise();

private:
    using Cruises = std::list<std::unique_ptr<PtzCruise>>;
    Cruises cruises_;
    docxml::Cursor<Cruises> cursor_;
};
