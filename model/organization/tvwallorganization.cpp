/*
 * Reads a TV wall document into a tree of departments, walls, big screens and screens, and copies,
 * merges and frees such trees. While parsing, a node is filled first and then handed to its
 * parent's Add, which takes ownership when it returns 0; otherwise the reader deletes the node. A
 * copy descends level by level: CopyFrom clones the values of each map, and each clone is filled
 * by its own CopyFrom. The maps are keyed by a node's id or coding as it stands when added, so
 * those fields must be set before the Add.
 */
#include "model/organization/tvwallorganization.h"

#include <tinyxml.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "base/xml/xmlsafeparse.h"
#include "model/organization/rightcodes.h"
#include "model/organization/rudcopy.h"

namespace {

// As in the organisation document reader: nesting deeper than this is refused, not recursed.
constexpr int kMaxDepartmentDepth = 1000;
// A text whose elements nest deeper than this is refused as unreadable (-101).
constexpr int kMaxElementDepth = 1200;

// Numbers are read as unsigned decimals (leading digits, none gives 0) into 32-bit fields.
void ReadNumber(const TiXmlElement* element, const char* name, int32_t& field)
{
    // A missing attribute leaves the field as it was, so the initial value of the node stays; the
    // other readers of this family do the same.
    if (const char* text = element->Attribute(name))
        field = static_cast<int32_t>(OV_StrToUL(text, nullptr, 10));
}

void ReadNumber(const TiXmlElement* element, const char* name, uint32_t& field)
{
    if (const char* text = element->Attribute(name))
        field = OV_StrToUL(text, nullptr, 10);
}

// The field is taken as an array reference so that its size N is still known at the copy; a plain
// pointer would lose it.
template <size_t N>
void ReadText(const TiXmlElement* element, const char* name, char (&field)[N])
{
    if (const char* text = element->Attribute(name))
        OV_CopyString(field, text);
}

// "9025:v" grants the wall the value v. A missing text has no colon; a code part of 16 or more
// characters is no code (it is read from a 15-character buffer).
int32_t ReadRightValue(const char* text)
{
    if (text == nullptr)
        return 0;
    const std::string_view rights(text);
    const size_t colon = rights.find(':');
    if (colon == std::string_view::npos)
        return 0;
    char code[16];
    if (colon >= sizeof(code))
        return 0;
    std::memcpy(code, text, colon);
    code[colon] = '\0';
    // The text is taken as one code and its value, split at the first colon: "9025:3" gives 3,
    // while "9001:1" names another code and gives 0.
    if (OV_StrToUL(code, nullptr, 10) != RIGHT_TV_WALL)
        return 0;
    return static_cast<int32_t>(OV_StrToUL(text + colon + 1, nullptr, 10));
}

// The match is exact, case included, so a wall must be spelled "Tvwall" and a big screen
// "Bigscreen".
bool Named(const TiXmlElement* element, const char* name)
{
    return std::strcmp(element->Value(), name) == 0;
}

// The caller owns the result until an AddScreen takes it. The signal id is read only for screens
// inside a big screen; for a screen directly on a wall the field keeps its initial value.
TVWallScreen* ReadScreen(const TiXmlElement* element, bool withSignal)
{
    auto* screen = new TVWallScreen();
    ReadNumber(element, "id", screen->id);
    ReadText(element, "screenname", screen->screenname);
    ReadNumber(element, "left", screen->left);
    ReadNumber(element, "top", screen->top);
    ReadNumber(element, "width", screen->width);
    ReadNumber(element, "height", screen->height);
    ReadText(element, "decoder", screen->decoder);
    ReadNumber(element, "channelnum", screen->channelnum);
    ReadNumber(element, "decodertype", screen->decodertype);
    ReadNumber(element, "type", screen->type);
    if (withSignal)
        ReadNumber(element, "signalid", screen->signalid);
    return screen;
}

int ReadBigScreen(const TiXmlElement* element, TVWall* wall)
{
    auto* bigScreen = new TVWallBigScreen();
    ReadNumber(element, "id", bigScreen->id);
    ReadText(element, "screenname", bigScreen->screenname);
    ReadNumber(element, "left", bigScreen->left);
    ReadNumber(element, "top", bigScreen->top);
    ReadNumber(element, "width", bigScreen->width);
    ReadNumber(element, "height", bigScreen->height);
    ReadText(element, "decoder", bigScreen->decoder);
    // Fixed at 1; a channelnum attribute on the element is not read.
    bigScreen->channelnum = 1;
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (!Named(child, "Screen") && !Named(child, "Window"))
            continue;
        TVWallScreen* screen = ReadScreen(child, true);
        // A refused screen still belongs to this function and ends the reading of this big screen;
        // the screens taken before it stay.
        if (bigScreen->AddScreen(screen) != 0) {
            delete screen;
            break;
        }
    }
    // Stored whatever happened to its screens.
    if (wall->AddBigScreen(bigScreen) != 0) {
        // Its destructor also deletes the screens it has already taken.
        delete bigScreen;
        return -1;
    }
    return 0;
}

// Returns -1 only when the department refuses the wall itself; trouble with a screen or big screen
// does not reach the caller.
int ReadWall(const TiXmlElement* element, TVWallDepartment* department)
{
    auto* wall = new TVWall();
    ReadNumber(element, "id", wall->id);
    ReadNumber(element, "width", wall->width);
    ReadNumber(element, "height", wall->height);
    ReadText(element, "name", wall->name);
    // Assigned in any case: a missing rights text sets 0, whereas the other attributes leave their
    // field alone when missing.
    wall->rightValue = ReadRightValue(element->Attribute("rights"));
    ReadText(element, "coding", wall->coding);
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        int result = 0;
        if (Named(child, "Screen")) {
            TVWallScreen* screen = ReadScreen(child, false);
            if (wall->AddScreen(screen) != 0) {
                delete screen;
                result = -1;
            }
        } else if (Named(child, "Bigscreen")) {
            result = ReadBigScreen(child, wall);
        }
        // A failing child only ends the walk: the wall keeps what it has.
        if (result != 0)
            break;
    }
    if (department->AddTvWall(wall) != 0) {
        delete wall;
        return -1;
    }
    return 0;
}

// Reads a department and adds it through add (to the organisation or to a parent department).
template <typename Parent>
int ReadWallDepartment(const TiXmlElement* element, Parent* parent, int depth)
{
    // Top departments have depth 1, so 1000 nested levels are read, and a department at level 1001
    // makes the whole Parse return -1.
    if (depth > kMaxDepartmentDepth)
        return -1;
    auto* department = new TVWallDepartment();
    int result = 0;
    // The children are read while the department is in no tree yet, so a failure below can drop
    // the branch with a single delete.
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr && result == 0;
         child = child->NextSiblingElement()) {
        if (Named(child, "Department"))
            result = ReadWallDepartment(child, department, depth + 1);
        else if (Named(child, "Tvwall"))
            result = ReadWall(child, department);
    }
    if (result != 0) {
        // Takes the walls and sub-departments already read with it. Each level above sees the same
        // result and does likewise, so nothing of the enclosing top department is kept.
        delete department;
        return result;
    }
    uint32_t id = 0;
    ReadNumber(element, "id", id);
    department->id = static_cast<int32_t>(id);
    ReadText(element, "type", department->type);
    ReadText(element, "name", department->name);
    // A department without a coding is keyed by the empty text.
    ReadText(element, "coding", department->coding);
    // Must follow the reading of the coding, which AddDepartment uses as the key.
    if (parent->AddDepartment(department) != 0) {
        delete department;
        return -1;
    }
    return 0;
}

// A fresh node holding a copy of source; null when memory runs out.
template <typename Node>
Node* CloneByCopy(const Node* source)
{
    auto* clone = new (std::nothrow) Node();
    if (clone != nullptr)
        clone->CopyFrom(source);
    return clone;
}

// Screens have no Clone of their own; the other nodes clone themselves.
TVWallScreen* CloneValue(const TVWallScreen* source)
{
    return CloneByCopy(source);
}

// For a screen the plain function above is chosen, since a non-template wins over an equally good
// template; the other node types come here.
template <typename Node>
Node* CloneValue(const Node* source)
{
    return source->Clone();
}

// Clones every value of source into target under its key; a failed clone is skipped.
template <typename Key, typename Node>
void CloneValues(const RUDNodeMap<Key, Node>& source, RUDNodeMap<Key, Node>& target)
{
    // Keys are taken over from the source map, not worked out again from the clone's fields. The
    // callers empty target first, and a clone that Add refuses is deleted here because nobody else
    // owns it.
    for (const auto& item : source.Items()) {
        Node* clone = CloneValue(item.second);
        if (clone != nullptr && target.Add(item.first, clone) != 0)
            delete clone;
    }
}

}  // namespace

// --- screens -------------------------------------------------------------------------------

int TVWallScreen::CopyFrom(const TVWallScreen* source)
{
    if (source == nullptr)
        return -1;
    // Assignment copies a screen whole, without the clearing and cloning that nodes with children
    // need.
    if (source != this)
        *this = *source;
    return 0;
}

TVWallBigScreen::~TVWallBigScreen()
{
    Clear();
}

void TVWallBigScreen::Clear()
{
    screens.DeleteAll();
}

// The key is the id at this moment; changing the id afterwards does not move the screen in the
// map. On -1 the caller keeps the screen. The Add methods further down work the same way with
// their own keys.
int TVWallBigScreen::AddScreen(TVWallScreen* screen)
{
    return screen == nullptr ? -1 : screens.Add(screen->id, screen);
}

TVWallBigScreen* TVWallBigScreen::Clone() const
{
    return CloneByCopy(this);
}

int TVWallBigScreen::CopyFrom(const TVWallBigScreen* source)
{
    if (source == nullptr)
        return -1;
    // Needed because Clear below would delete the very screens that are to be cloned; the other
    // CopyFrom methods with children return early for the same reason.
    if (source == this)
        return 0;
    id = source->id;
    RUDCopyText(screenname, source->screenname);
    left = source->left;
    top = source->top;
    width = source->width;
    height = source->height;
    RUDCopyText(decoder, source->decoder);
    channelnum = source->channelnum;
    Clear();
    CloneValues(source->screens, screens);
    return 0;
}

// --- walls ---------------------------------------------------------------------------------

TVWall::TVWall() : RUDXmlNode(RUD_NODE_TVWALL, nullptr) {}

TVWall::~TVWall()
{
    TVWall::Clear();
}

void TVWall::Clear()
{
    screens.DeleteAll();
    bigScreens.DeleteAll();
    // A wall is also a RUDXmlNode, so the keyed collections of the base have to be emptied along
    // with its own two maps.
    RUDXmlNode::Clear();
}

int TVWall::AddScreen(TVWallScreen* screen)
{
    return screen == nullptr ? -1 : screens.Add(screen->id, screen);
}

int TVWall::AddBigScreen(TVWallBigScreen* bigScreen)
{
    return bigScreen == nullptr ? -1 : bigScreens.Add(bigScreen->id, bigScreen);
}

TVWall* TVWall::Clone() const
{
    return CloneByCopy(this);
}

int TVWall::CopyFrom(const TVWall* source)
{
    if (source == nullptr)
        return -1;
    if (source == this)
        return 0;
    id = source->id;
    width = source->width;
    height = source->height;
    rightValue = source->rightValue;
    RUDCopyText(name, source->name);
    RUDCopyText(coding, source->coding);
    // Runs after the fields are set and before the maps are filled, so no old screen can hold a
    // key that a clone needs.
    Clear();
    CloneValues(source->screens, screens);
    CloneValues(source->bigScreens, bigScreens);
    return 0;
}

// --- departments ---------------------------------------------------------------------------

TVWallDepartment::~TVWallDepartment()
{
    TVWallDepartment::Clear();
}

void TVWallDepartment::Clear()
{
    // Deleting a sub-department runs its destructor, which clears it in turn, so the whole branch
    // below goes.
    departments.DeleteAll();
    tvWalls.DeleteAll();
}

int TVWallDepartment::AddDepartment(TVWallDepartment* department)
{
    // Keyed by the coding, not by the id. Merge finds the matching departments of two trees by
    // this text.
    return department == nullptr ? -1 : departments.Add(std::string(department->coding), department);
}

int TVWallDepartment::AddTvWall(TVWall* wall)
{
    return wall == nullptr ? -1 : tvWalls.Add(wall->id, wall);
}

TVWallDepartment* TVWallDepartment::Clone() const
{
    return CloneByCopy(this);
}

int TVWallDepartment::CopyFrom(const TVWallDepartment* source)
{
    if (source == nullptr)
        return -1;
    if (source == this)
        return 0;
    id = source->id;
    RUDCopyText(name, source->name);
    RUDCopyText(type, source->type);
    RUDCopyText(coding, source->coding);
    Clear();
    CloneValues(source->tvWalls, tvWalls);
    CloneValues(source->departments, departments);
    return 0;
}

// --- organisation --------------------------------------------------------------------------

TVWallOrganization::~TVWallOrganization()
{
    TVWallOrganization::Clear();
}

void TVWallOrganization::Clear()
{
    departments.DeleteAll();
}

int TVWallOrganization::AddDepartment(TVWallDepartment* department)
{
    return department == nullptr ? -1 : departments.Add(std::string(department->coding), department);
}

// Returns 0, -101 for no text or unreadable XML, and -1 when there is no Organization element or a
// department fails. It does not call Clear: new departments join those already held, and after a
// failure the departments read before it stay, as do the grade and time already set.
int TVWallOrganization::Parse(const char* text)
{
    if (text == nullptr)
        return -101;
    TiXmlDocument document;
    if (!XmlParseText(document, text, kMaxElementDepth))
        return -101;
    const TiXmlElement* root = document.FirstChildElement("Organization");
    if (root == nullptr)
        return -1;
    if (const char* grade = root->Attribute("grade"))
        this->grade = static_cast<int32_t>(OV_StrToUL(grade, nullptr, 10));
    if (const char* time = root->Attribute("modifiedTime"))
        modifiedTime = OV_StrToUI64(time, nullptr, 10);
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        if (!Named(child, "Department"))
            continue;
        const int result = ReadWallDepartment(child, this, 1);
        if (result != 0)
            return result;
    }
    return 0;
}

int TVWallOrganization::CopyFrom(const TVWallOrganization* source)
{
    if (source == nullptr)
        return -1;
    if (source == this)
        return 0;
    Clear();
    grade = source->grade;
    modifiedTime = source->modifiedTime;
    CloneValues(source->departments, departments);
    return 0;
}

namespace {

// Adds clones of the walls whose id the resident lacks; source keeps its own nodes. A wall present
// in both stays as the resident has it: walls 1 and 2 merged with 2 and 3 give 1, 2 and 3, with
// the resident's 2.
void MergeWallDepartment(TVWallDepartment* resident, const TVWallDepartment* source)
{
    for (const auto& item : source->tvWalls.Items()) {
        if (resident->tvWalls.Find(item.first) != nullptr)
            continue;
        TVWall* wall = item.second->Clone();
        if (wall != nullptr && resident->tvWalls.Add(item.first, wall) != 0)
            delete wall;
    }
    // With either side empty the loop below could not find a match.
    if (resident->departments.Empty() || source->departments.Empty())
        return;
    // Goes down only where both sides have a department of the same coding; one that only source
    // has is not added.
    for (const auto& item : source->departments.Items()) {
        if (TVWallDepartment* match = resident->departments.Find(item.first))
            MergeWallDepartment(match, item.second);
    }
}

}  // namespace

// Brings walls into departments that both trees have. A top department found only in source is
// passed over with its walls, and the grade and time stay. Returns 0 in all cases, also for no
// source.
int TVWallOrganization::Merge(const TVWallOrganization* source)
{
    if (source == nullptr || source == this)
        return 0;
    for (const auto& item : source->departments.Items()) {
        if (TVWallDepartment* match = departments.Find(item.first))
            MergeWallDepartment(match, item.second);
    }
    return 0;
}
