// The TV-wall organisation: departments holding TV walls, each made of screens (decoder outputs
// at a place on the wall) and big screens (several screens joined into one picture). Read from
// the server's TV-wall document, copied and merged by the application shell.
//
// Every collection is an owned-children map (numeric keys ascending, text keys byte-wise); the
// children keep no link to their parent. No lock: the owner uses these objects from one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/organization/rudnodemap.h"
#include "model/organization/rudxmlnode.h"

// A screen of a wall or of a big screen: a plain record.
class TVWallScreen final {
public:
    virtual void Clear() {}
    // Copies every field; -1 for no source, else 0.
    int CopyFrom(const TVWallScreen* source);
    // The output counted from 0: the document counts from 1, so 0 and below name no output (-1).
    int32_t OutputIndex() const { return channelnum > 0 ? channelnum - 1 : -1; }

    uint32_t id = 0;  // its key in the owning map
    char screenname[256] = {};
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    char decoder[32] = {};   // the id of the decoder that drives the screen
    int32_t channelnum = 0;  // the decoder output channel
    int32_t decodertype = 0;
    int32_t type = 0;
    int32_t signalid = 0;  // only the screens of a big screen carry one
};

class TVWallBigScreen final {
public:
    TVWallBigScreen() = default;
    TVWallBigScreen(const TVWallBigScreen&) = delete;
    TVWallBigScreen& operator=(const TVWallBigScreen&) = delete;
    ~TVWallBigScreen();

    // Deletes the screens; the big screen's own fields stay.
    virtual void Clear();
    TVWallBigScreen* Clone() const;
    // Copies the fields, then replaces the screens by clones of source's. -1 for no source.
    int CopyFrom(const TVWallBigScreen* source);
    // Stores screen under its id: -1 (screen not stored) for none or an id already present.
    int AddScreen(TVWallScreen* screen);

    uint32_t id = 0;
    char screenname[256] = {};
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    char decoder[32] = {};
    int32_t channelnum = 0;
    RUDNodeMap<uint32_t, TVWallScreen> screens;
};

class TVWall : public RUDXmlNode {
public:
    TVWall();
    ~TVWall() override;

    // Deletes the screens, then the big screens; the wall's own fields stay.
    void Clear() override;
    TVWall* Clone() const;
    int CopyFrom(const TVWall* source);
    int AddScreen(TVWallScreen* screen);
    int AddBigScreen(TVWallBigScreen* bigScreen);

    int32_t rightValue = 0;  // the value of right 9025 in the "rights" text
    uint32_t id = 0;         // its key in the department
    char name[256] = {};
    int32_t width = 0;
    int32_t height = 0;
    char coding[128] = {};
    RUDNodeMap<uint32_t, TVWallScreen> screens;
    RUDNodeMap<uint32_t, TVWallBigScreen> bigScreens;
};

class TVWallDepartment {
public:
    TVWallDepartment() = default;
    TVWallDepartment(const TVWallDepartment&) = delete;
    TVWallDepartment& operator=(const TVWallDepartment&) = delete;
    virtual ~TVWallDepartment();

    // Deletes the sub-departments, then the walls.
    virtual void Clear();
    TVWallDepartment* Clone() const;
    int CopyFrom(const TVWallDepartment* source);
    // Keyed by the sub-department's coding.
    int AddDepartment(TVWallDepartment* department);
    // Keyed by the wall's id.
    int AddTvWall(TVWall* wall);

    int32_t id = 0;
    char type[32] = {};
    char name[256] = {};
    char coding[128] = {};  // its key in the parent
    RUDNodeMap<uint32_t, TVWall> tvWalls;
    RUDNodeMap<std::string, TVWallDepartment> departments;
};

class TVWallOrganization {
public:
    TVWallOrganization() = default;
    TVWallOrganization(const TVWallOrganization&) = delete;
    TVWallOrganization& operator=(const TVWallOrganization&) = delete;
    virtual ~TVWallOrganization();

    virtual void Clear();

    // Reads a TV-wall document into this organisation, adding to what it holds. 0; -101 when
    // the text is not well-formed XML; -1 when it has no "Organization" element or a department
    // or wall repeats a key among its siblings (departments completed before stay).
    int Parse(const char* text);
    // Deep copy; -1 (nothing changed) for no source, else 0.
    int CopyFrom(const TVWallOrganization* source);
    // Adds the source's walls that this organisation's departments of the same coding lack;
    // never adds a department nor changes an existing node. 0.
    int Merge(const TVWallOrganization* source);
    int AddDepartment(TVWallDepartment* department);

    int32_t grade = 0;
    uint64_t modifiedTime = 0;
    RUDNodeMap<std::string, TVWallDepartment> departments;
};
