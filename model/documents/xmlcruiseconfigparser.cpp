/*
 * Holds the cruises in a list of owned objects, each with its own list of points, and moves them
 * to and from XML. Reading runs from ParseString into ReadXml, which builds the content with the
 * same AddCruise and AddPoint that callers use; writing runs from ToString into WriteXml. Walks
 * keep their place in cursors stored inside the objects, so two walks over one cursor disturb each
 * other. A pointer handed out stays valid until its entry, or the cruise holding it, is deleted,
 * cleared or replaced by a new parse.
 */
#include "model/documents/xmlcruiseconfigparser.h"

#include <tinyxml.h>

#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

namespace {
constexpr int kCruiseNotAdded = -205;
constexpr int kPointNotAdded = -206;

// Adds in unsigned arithmetic because signed overflow is undefined: 2147483647 becomes
// -2147483648.
int32_t Increment(int32_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
}
}  // namespace

PtzCruise::PtzCruise(int32_t cruiseId, const char* cruiseName) : id(cruiseId)
{
    docxml::CopyField(name, cruiseName);
}

PtzCruisePoint* PtzCruise::AddPoint(int32_t code, int32_t stay)
{
    // The counter moves before it is used, so from 0 the first point gets id 1. DeletePoint and
    // ClearPoints leave it alone, so numbering goes on after a deletion.
    pointId = Increment(pointId);
    auto point = std::make_unique<PtzCruisePoint>();
    point->id = pointId;
    point->code = code;
    point->stay = stay;
    points_.push_back(std::move(point));
    return points_.back().get();
}

int PtzCruise::DeletePoint(int32_t id)
{
    for (auto it = points_.begin(); it != points_.end(); ++it) {
        if ((*it)->id == id) {
            // Both cursors must let go before the erase, which frees the point and invalidates any
            // iterator to it.
            editCursor_.Drop(it);
            runCursor_.Drop(it);
            points_.erase(it);
            return docxml::kOk;
        }
    }
    return docxml::kNoEntry;
}

void PtzCruise::ClearPoints()
{
    editCursor_.Reset();
    runCursor_.Reset();
    points_.clear();
}

PtzCruisePoint* PtzCruise::GetFirstPoint()
{
    return editCursor_.First(points_) ? editCursor_.Position()->get() : nullptr;
}

PtzCruisePoint* PtzCruise::GetNextPoint()
{
    return editCursor_.Next(points_) ? editCursor_.Position()->get() : nullptr;
}

PtzCruisePoint* PtzCruise::GetFirstRunPoint()
{
    return runCursor_.First(points_) ? runCursor_.Position()->get() : nullptr;
}

PtzCruisePoint* PtzCruise::GetNextRunPoint()
{
    // At the end means the run was never started or its point was deleted; GetFirstRunPoint gets
    // it going again.
    if (runCursor_.AtEnd())
        return nullptr;
    // The cursor stood on a point, so the list is not empty and starting over finds one: after the
    // last of three points comes the first.
    if (!runCursor_.Next(points_))
        runCursor_.First(points_);
    return runCursor_.Position()->get();
}

XMLCruiseConfigParser::~XMLCruiseConfigParser() = default;

PtzCruise* XMLCruiseConfigParser::AddCruise(int32_t id, const char* name)
{
    if (name == nullptr)
        return nullptr;
    cruises_.push_back(std::make_unique<PtzCruise>(id, name));
    return cruises_.back().get();
}

bool XMLCruiseConfigParser::HasCruise(int32_t id)
{
    return FindCruise(id) != nullptr;
}

// Searches in list order, so of two cruises with the same id the earlier one is found.
PtzCruise* XMLCruiseConfigParser::FindCruise(int32_t id)
{
    for (const auto& cruise : cruises_)
        if (cruise->id == id)
            return cruise.get();
    return nullptr;
}

int XMLCruiseConfigParser::DeleteCruise(int32_t id)
{
    for (auto it = cruises_.begin(); it != cruises_.end(); ++it) {
        if ((*it)->id == id) {
            cursor_.Drop(it);
            cruises_.erase(it);
            return docxml::kOk;
        }
    }
    return docxml::kNoEntry;
}

void XMLCruiseConfigParser::ClearCruises()
{
    cursor_.Reset();
    cruises_.clear();
}

PtzCruise* XMLCruiseConfigParser::GetFirstCruise()
{
    return cursor_.First(cruises_) ? cursor_.Position()->get() : nullptr;
}

PtzCruise* XMLCruiseConfigParser::GetNextCruise()
{
    return cursor_.Next(cruises_) ? cursor_.Position()->get() : nullptr;
}

int XMLCruiseConfigParser::ParseString(const char* text)
{
    // The callback runs only for well-formed text, so a parse error leaves the cruises alone. A
    // missing root is noticed after the clearing and leaves the list empty.
    return docxml::PlainParseString(text, [this](TiXmlDocument* doc) {
        ClearCruises();
        TiXmlElement* root = docxml::FindRoot(doc, "CruiseConfig");
        return root == nullptr ? docxml::kNoRoot : ReadXml(root);
    });
}

int XMLCruiseConfigParser::ToString(char* buffer, int* length)
{
    // With the limit of 7168 the longest text that fits has 7166 bytes.
    return docxml::WriteString(buffer, kTextLimit, length, [this](TiXmlDocument* doc) { return WriteXml(doc); });
}

int XMLCruiseConfigParser::ReadXml(TiXmlElement* root)
{
    // Appends to the cruises already held. An early return keeps those cruises and points read
    // before the error.
    for (TiXmlElement* c = root->FirstChildElement("Cruise"); c != nullptr; c = c->NextSiblingElement("Cruise")) {
        int32_t id = 0;
        int32_t pointId = 0;
        const char* name = docxml::GetText(c, "name");
        if (!docxml::GetInt(c, "id", &id) || name == nullptr || !docxml::GetInt(c, "pointId", &pointId))
            return docxml::kMissingAttr;
        PtzCruise* cruise = AddCruise(id, name);
        if (cruise == nullptr)
            return kCruiseNotAdded;
        // Set before the points are read, and each AddPoint below raises it by one: a stored 10
        // with three points ends as 13.
        cruise->pointId = pointId;
        for (TiXmlElement* p = c->FirstChildElement("PrePoint"); p != nullptr; p = p->NextSiblingElement("PrePoint")) {
            int32_t pid = 0;
            int32_t code = 0;
            int32_t stay = 0;
            if (!docxml::GetInt(p, "id", &pid) || !docxml::GetInt(p, "code", &code) ||
                !docxml::GetInt(p, "stay", &stay))
                return docxml::kMissingAttr;
            PtzCruisePoint* point = cruise->AddPoint(code, stay);
            if (point == nullptr)
                return kPointNotAdded;
            // The stored id replaces the one AddPoint gave, so gaps such as 4, 7, 9 survive
            // reading.
            point->id = pid;
        }
    }
    return docxml::kOk;
}

int XMLCruiseConfigParser::WriteXml(TiXmlDocument* doc)
{
    TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, "CruiseConfig");
    for (const auto& cruise : cruises_) {
        TiXmlElement* c = docxml::AppendElement(root, "Cruise");
        // Numbers go out as unsigned, so -1 is written as 4294967295.
        docxml::SetUInt(c, "id", static_cast<uint32_t>(cruise->id));
        docxml::SetText(c, "name", cruise->name);
        docxml::SetUInt(c, "pointId", static_cast<uint32_t>(cruise->pointId));
        // This walk leaves the edit cursor at the end; a caller in the middle of its own walk must
        // start again after writing.
        for (PtzCruisePoint* p = cruise->GetFirstPoint(); p != nullptr; p = cruise->GetNextPoint()) {
            TiXmlElement* e = docxml::AppendElement(c, "PrePoint");
            docxml::SetUInt(e, "id", static_cast<uint32_t>(p->id));
            docxml::SetUInt(e, "code", static_cast<uint32_t>(p->code));
            docxml::SetUInt(e, "stay", static_cast<uint32_t>(p->stay));
        }
    }
    return docxml::kOk;
}
