// The records of one TV-wall task: for each window of the wall the decoder output (TV) that carries
// it, how that output is split into sub-TVs, and per sub-TV the cameras the decoder cycles through.
// Beside them, the login records of cameras that a decoder opens itself. The TV-wall scheme
// document owns all of them; the TV-wall dialogs build and edit them on the UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "model/documents/doccursor.h"

// One camera of a sub-TV's cycle.
struct TVWallTaskItem {
    std::unique_ptr<TVWallTaskItem> Clone() const { return std::make_unique<TVWallTaskItem>(*this); }

    char channelId[32] = {};
    int32_t streamType = 0;  // 1: main stream, else sub stream
    int32_t stayTime = 0;    // seconds
    int32_t preset = -1;     // -1: no preset
    char deviceId[32] = {};
    int32_t number = -1;  // -1: none
    int32_t deviceType = 0;
    int32_t alarmType = 0;
    char text[256] = {};
    char deviceInfo[256] = {};
};

class TVWallSubTv {
public:
    explicit TVWallSubTv(int32_t subTvNumber) : number(subTvNumber) {}

    int32_t GetId() const { return number; }
    // Ids are cut to 31 characters; a null id leaves the field empty.
    TVWallTaskItem* AddItem(const char* channelId, const char* deviceId, int32_t itemNumber, int32_t streamType,
                            int32_t stayTime, int32_t preset, int32_t alarmType);
    void ClearItems();
    TVWallTaskItem* GetFirstItem();
    TVWallTaskItem* GetNextItem();
    // Appends a copy of every item, in order, to the destination's list.
    int CopyItemsTo(TVWallSubTv* destination) const;
    size_t GetItemCount() const { return items_.size(); }

    int32_t number;

private:
    using Items = std::list<std::unique_ptr<TVWallTaskItem>>;
    Items items_;
    docxml::Cursor<Items> cursor_;
};

class TVWallWindow {
public:
    // A window holds at most this many sub-TVs; a split asking for more cannot be created.
    static constexpr size_t kMaxSubTvs = 256;

    explicit TVWallWindow(int32_t windowIndex) : index(windowIndex) {}

    // Copies the decoder id (cut to 31 characters) when one is given, and the three numbers. The
    // sub-TVs are left alone: the caller follows with CreateSubTvs.
    bool SetDecoder(const char* decoderId, int32_t tvIdx, int32_t splitNum, int32_t visitorMode);
    // Appends n empty sub-TVs numbered 0 to n - 1 after those present; -1 (nothing appended) when
    // the window would hold more than kMaxSubTvs.
    int CreateSubTvs(int32_t n);
    // By position, not by number; null out of range.
    TVWallSubTv* GetSubTv(int32_t i);
    TVWallSubTv* GetFirstSubTv();
    TVWallSubTv* GetNextSubTv();
    void ClearSubTvs();
    size_t GetSubTvCount() const { return subTvs_.size(); }
    // Decoder settings, a fresh run of splitNum sub-TVs, and the items of each source sub-TV
    // appended to the sub-TV at the same position.
    int CopyFrom(const TVWallWindow* source);
    std::unique_ptr<TVWallWindow> Clone() const;

    int32_t index;
    char decoderId[32] = {};
    int32_t tvIdx = 0;
    int32_t splitNum = 0;
    int32_t visitorMode = -1;  // 1: the scheme carries login records for the cameras

private:
    static constexpr size_t kEnd = static_cast<size_t>(-1);

    std::vector<std::unique_ptr<TVWallSubTv>> subTvs_;
    size_t cursor_ = kEnd;  // position of the sub-TV cursor
};

class TVWallTask {
public:
    // A task holds at most this many windows; CreateWindows refuses more.
    static constexpr int32_t kMaxWindows = 1024;

    TVWallTask(const char* taskName, int32_t taskId, int32_t windows, int32_t cfgId);  // name cut to 63
    ~TVWallTask();
    TVWallTask(const TVWallTask&) = delete;
    TVWallTask& operator=(const TVWallTask&) = delete;

    // Element i of the window sequence; null when absent or out of range.
    TVWallWindow* GetWindow(int32_t i);
    // Frees all windows, sets the window count and makes windows 0 to count - 1. Above kMaxWindows
    // the count is kept as given but no window is made, and the result is -1.
    int CreateWindows(int32_t count);
    void ClearWindows();
    // Takes the window count and copies of the other's windows; name, id and tvWallCfgId stay.
    int CopyFrom(const TVWallTask* other);
    std::unique_ptr<TVWallTask> Clone() const;
    size_t GetSequenceLength() const { return windows_.size(); }

    char name[64] = {};
    int32_t windowCount;
    int32_t tvWallCfgId;
    int32_t id;

private:
    std::vector<std::unique_ptr<TVWallWindow>> windows_;
};

// How a decoder logs in to the device of a channel it opens itself.
struct ChannelExtern {
    char channelId[32] = {};
    std::string ip;
    int32_t port = 0;
    int32_t number = -1;
    std::string userName;
    std::string password;  // the decoder needs it in the clear; never logged
};

class ChannelExternList {
public:
    // The record with the channel id when there is one (unchanged); else a new record with the
    // six values (id cut to 31 characters). Null texts count as empty.
    ChannelExtern* Add(const char* channelId, const char* ip, int32_t port, const char* userName, const char* password,
                       int32_t number);
    bool Contains(const char* channelId) const;
    ChannelExtern* Find(const char* channelId);
    ChannelExtern* GetFirst();
    ChannelExtern* GetNext();
    void Clear();
    bool Empty() const { return records_.empty(); }

private:
    using Records = std::list<std::unique_ptr<ChannelExtern>>;
    Records records_;
    docxml::Cursor<Records> cursor_;
};
