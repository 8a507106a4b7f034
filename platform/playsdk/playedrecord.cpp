#include "platform/playsdk/playedrecord.h"

namespace {

bool IsKeyFrame(const MediaUnit& unit)
{
    return unit.framed && unit.kind == MediaUnit::kVideo && unit.key;
}

}  // namespace

bool PlayedRecord::played(const MediaUnit& unit)
{
    if (!unit.framed) {
        // An elementary stream's bytes: no frame to begin at, so nothing is kept; a recording
        // holds them from its start.
        sinceKey_.clear();
        keyKept_ = false;
        waitingForKey_ = false;
        return writeUnit(unit);
    }
    if (IsKeyFrame(unit)) {
        sinceKey_.clear();
        keyKept_ = true;
        waitingForKey_ = false;
    }
    if (keyKept_) {
        if (sinceKey_.size() + unit.frameHeader.size() + unit.data.size() > kPlayedRecordKeptBytes) {
            // A group of pictures this long (or a stream without key frames) is not kept: a
            // recording started now begins at the next key frame.
            std::vector<uint8_t>().swap(sinceKey_);
            keyKept_ = false;
        } else {
            sinceKey_.insert(sinceKey_.end(), unit.frameHeader.begin(), unit.frameHeader.end());
            sinceKey_.insert(sinceKey_.end(), unit.data.begin(), unit.data.end());
        }
    }
    return waitingForKey_ || writeUnit(unit);
}

bool PlayedRecord::start(const std::string& path, const std::vector<uint8_t>& head)
{
    if (file_ != nullptr) {
        return false;
    }
    file_.reset(std::fopen(path.c_str(), "wb"));
    if (file_ == nullptr) {
        return false;
    }
    waitingForKey_ = !keyKept_;
    return write(head.data(), head.size()) && (!keyKept_ || write(sinceKey_.data(), sinceKey_.size()));
}

bool PlayedRecord::stop()
{
    waitingForKey_ = false;
    if (file_ == nullptr) {
        return false;
    }
    return std::fclose(file_.release()) == 0;
}

bool PlayedRecord::write(const uint8_t* bytes, size_t size)
{
    if (size > 0 && std::fwrite(bytes, 1, size, file_.get()) != size) {
        stop();
        return false;
    }
    return true;
}

bool PlayedRecord::writeUnit(const MediaUnit& unit)
{
    if (file_ == nullptr) {
        return true;
    }
    return (!unit.framed || write(unit.frameHeader.data(), unit.frameHeader.size())) &&
           write(unit.data.data(), unit.data.size());
}
