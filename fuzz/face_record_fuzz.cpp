// A face alarm's event data and picture message as a device management server sends them: the
// face saver reads the face's and each candidate's offset, length and texts out of the event data
// and writes the pictures into a folder of its own; the data store's records then hold at most
// five candidates with terminated texts.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "logic/ivs/ivsalarmpicthread.h"
#include "model/datastore/datacenter.h"

namespace {

std::string& Root()
{
    static std::string root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qel-face-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first two bytes split the input: the event data, then the pictures.
    if (size < 2)
        return 0;
    const size_t split = std::min<size_t>(static_cast<size_t>(data[0] | data[1] << 8) * 8, size - 2);
    static IVS_ALARM_RECORD alarm;
    std::memset(&alarm, 0, sizeof alarm);
    alarm.type = 279;
    alarm.alarmSeq = 17;
    std::strcpy(alarm.deviceId, "D1");
    const size_t dataLength = std::min(split, IVS_ALARM_RECORD::kDataSize);
    std::memcpy(alarm.data, data + 2, dataLength);
    alarm.dataLength = static_cast<int32_t>(dataLength);
    std::vector<uint8_t> body(128, 0);
    std::memcpy(body.data(), "IVSPIC:x:17:", 12);
    body.insert(body.end(), data + 2 + split, data + size);
    CDataCenter store;
    store.SetPicturePath(Root().c_str());
    LOGIC_MESSAGE note;
    RunIvsPictureJob(alarm, body.data(), body.size(), &store, 1, &note);
    static FACE_RECOGNITION_RECORD faces;
    if (store.GetFaceRecognitionRecord(17, &faces) == 0) {
        if (faces.candidateCount < 0 || faces.candidateCount > 5)
            __builtin_trap();
        for (int i = 0; i < faces.candidateCount; ++i)
            if (strnlen(faces.candidates[i].picturePath, sizeof faces.candidates[i].picturePath) ==
                sizeof faces.candidates[i].picturePath)
                __builtin_trap();
    }
    std::error_code error;
    std::filesystem::remove_all(Root() + "/FaceDetect", error);
    std::filesystem::remove_all(Root() + "/FaceRecognition", error);
    return 0;
}
