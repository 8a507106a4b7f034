// Test doubles of the playback widgets: a decode channel that records what it is asked; the window's
// services over a test's doubles; and a record search's query with its records put in the data
// store as the search leaves them.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"
#include "client/playback/playbackservices.h"
#include "logic/playback/decodechannel.h"
#include "model/datastore/datacenter.h"

namespace playbacktesting {

class RecordingChannel : public CDecodeChannel {
public:
    int32_t Play(int32_t) override { return Log("Play"); }
    int32_t Fast(int32_t) override { return Log("Fast"); }
    int32_t Slow(int32_t) override { return Log("Slow"); }
    int32_t Pause(int32_t, int32_t on) override { return Log(on != 0 ? "Pause" : "Resume"); }
    int32_t SetPlayPos(int32_t, float position) override
    {
        playPos = position;
        return Log("SetPlayPos");
    }
    float GetPlayPos(int32_t) override { return playPos; }
    int32_t StepForward(int32_t) override { return Log("StepForward"); }
    int32_t StepBack(int32_t) override { return Log("StepBack"); }
    int32_t PlaySound(int32_t) override { return Log("PlaySound") ? soundWorks : 0; }
    int32_t GetVolume(int32_t) override { return volume; }
    int32_t SetVolume(int32_t, int32_t value) override
    {
        volume = value;
        return Log("SetVolume");
    }
    int32_t SnapPicture(int32_t, const char* path, int32_t format) override
    {
        Log("SnapPicture");
        snaps.push_back(path);
        snapFormat = format;
        if (!snapWorks)
            return 0;
        std::ofstream(OV_NativePath(path)) << "picture";
        return 1;
    }
    int32_t GetPlayedTime(int32_t, int32_t, void* record, int32_t size, int32_t* outSize) override
    {
        if (!hasTime || size < 24)
            return 0;
        int32_t* fields = static_cast<int32_t*>(record);
        for (int i = 0; i < 6; ++i)
            fields[i] = time[i];
        *outSize = 24;
        return 1;
    }
    int32_t StartRecord(int32_t, const char* path, int32_t) override
    {
        Log("StartRecord");
        if (!recordStarts)
            return 0;
        recordPath = path;
        std::ofstream(OV_NativePath(path), std::ios::binary) << std::string(static_cast<size_t>(recordBytes), 'v');
        return 1;
    }
    int32_t StopRecord(int32_t) override { return Log("StopRecord"); }
    int32_t OpenFile(int32_t, int32_t player, const char* path) override
    {
        openedFiles.push_back(path);
        openPlayer = player;
        return Log("OpenFile");
    }
    int32_t CloseFile(int32_t) override { return Log("CloseFile"); }
    int32_t Stop(int32_t) override { return Log("Stop"); }
    int32_t SetFileEndCallback(int32_t port, PsdkFileEndCallback callback, void* user) override
    {
        fileEndPort = port;
        fileEnd = callback;
        fileEndUser = user;
        return 1;
    }
    // The open file reaches its end, as the player tells it.
    void EndFile()
    {
        if (fileEnd != nullptr)
            fileEnd(fileEndPort, fileEndUser);
    }

    int32_t Log(const char* call)
    {
        calls.push_back(call);
        return 1;
    }

    std::vector<std::string> calls;
    float playPos = 0;
    int32_t volume = 0;
    int32_t soundWorks = 1;
    std::vector<std::string> snaps;
    int32_t snapFormat = -1;
    bool hasTime = false;
    int32_t time[6] = {};
    bool recordStarts = true;
    bool snapWorks = true;
    int recordBytes = 2047;
    std::string recordPath;
    std::vector<std::string> openedFiles;
    int32_t openPlayer = 0;
    int32_t fileEndPort = 0;
    PsdkFileEndCallback fileEnd = nullptr;
    void* fileEndUser = nullptr;
};

// The playback window's services over the test's main window, data store and window records; the
// rest as each test sets it.
inline PlaybackServices ServicesOver(IMainWindowServices& main, CDataCenter& store, CVideoWindowRecords& records)
{
    PlaybackServices s;
    s.main = &main;
    s.store = &store;
    s.records = &records;
    return s;
}

// A query of the camera's recordings from begin to end (type 1, all records) stored under the
// sequence, with its records as the answer.
inline void StoreRecordQuery(CDataCenter& store, int32_t sequence, const std::string& camera, int source, int32_t begin,
                             int32_t end, std::vector<RECORD_FILE_ENTRY> entries, int visitor = 0)
{
    RECORD_QUERY q{};
    q.sequence = sequence;
    OV_CopyString(q.id, camera.c_str());
    q.source = source;
    q.type = 1;
    q.beginTime = begin;
    q.endTime = end;
    q.visitor = visitor;
    store.SetRecordQuery(sequence, q);
    RECORD_QUERY_RESULT r;
    r.total = r.added = static_cast<int32_t>(entries.size());
    r.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(std::move(entries));
    store.SetRecordQueryResult(sequence, r);
}

}  // namespace playbacktesting
