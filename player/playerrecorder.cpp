#include "player/playerrecorder.h"

#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "base/log/clogger.h"

namespace {

constexpr size_t kMaxPathWalk = 255;

}  // namespace

void MakePlayerFolders(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        return;
    }
    std::string walk = path.substr(0, kMaxPathWalk);
    for (size_t i = 1; i < walk.size(); ++i) {
        if (walk[i] != '/') {
            continue;
        }
        std::string prefix = walk.substr(0, i);
        if (stat(prefix.c_str(), &st) != 0 && mkdir(prefix.c_str(), 0755) != 0) {
            return;
        }
    }
}

int CPlayerRecorder::start(const std::string& file, bool headFirst, long port)
{
    if (file_ != nullptr) {
        return -1;
    }
    MakePlayerFolders(file);
    file_ = fopen(file.c_str(), "wb");
    if (file_ == nullptr) {
        QEL_LOG(LOG_WARNING, "player: port %ld cannot create record file %s", port, file.c_str());
        return -1;
    }
    headPending_ = headFirst;
    recordStart_.start();
    return 0;
}

void CPlayerRecorder::stop()
{
    if (file_ != nullptr) {
        fclose(file_);
        file_ = nullptr;
    }
}

void CPlayerRecorder::feed(const unsigned char* bytes, size_t len, const char* head, size_t headSize, long port)
{
    std::vector<uint8_t> carried;
    const size_t from = recordStart_.feed(bytes, len, file_ != nullptr, &carried);
    if (from == CRecordStart::kNone) {
        return;
    }
    bool ok = true;
    if (headPending_) {
        ok = fwrite(head, 1, headSize, file_) == headSize;
        headPending_ = false;
    }
    ok = ok && (carried.empty() || fwrite(carried.data(), 1, carried.size(), file_) == carried.size());
    const size_t rest = len - from;
    ok = ok && fwrite(bytes + from, 1, rest, file_) == rest;
    if (!ok) {
        QEL_LOG(LOG_WARNING, "player: port %ld record write failed, recording ends", port);
        stop();
    }
}
