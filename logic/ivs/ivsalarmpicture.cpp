#include "logic/ivs/ivsalarmpicture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

std::string SafeDeviceId(const char* id, size_t size)
{
    std::string text(id, strnlen(id, size));
    for (char& c : text)
        if (c == '/' || c == '\\')
            c = '_';
    if (text == "." || text == ".." || text.empty())
        text.assign(text.size() == 0 ? 1 : text.size(), '_');
    return text;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t length)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    out.close();
    return out.good();
}

}  // namespace

std::vector<uint8_t> BuildIvsPictureRecord(const IVS_ALARM_RECORD& alarm)
{
    std::vector<uint8_t> record(kIvsPictureRecordSize, 0);
    std::memcpy(record.data(), alarm.deviceId, sizeof alarm.deviceId);
    std::memcpy(record.data() + 32, &alarm.alarmSeq, 4);
    std::memcpy(record.data() + 36, &alarm.channel, 4);
    std::memcpy(record.data() + 40, &alarm.alarmTime, 8);
    std::memcpy(record.data() + 48, &alarm.type, 4);
    std::memcpy(record.data() + 56, alarm.data, IVS_ALARM_RECORD::kCarriedData);
    return record;
}

std::string IvsAlarmPictureFolder(const std::string& root, const IVS_ALARM_RECORD& alarm)
{
    return root + "/IVS/" + SafeDeviceId(alarm.deviceId, sizeof alarm.deviceId) + "/" +
           std::to_string(static_cast<int64_t>(alarm.channel) + 1) + "/";
}

std::string IvsAlarmPicturePath(const std::string& root, const IVS_ALARM_RECORD& alarm)
{
    const auto when = static_cast<time_t>(alarm.alarmTime);
    struct tm local {};
    localtime_r(&when, &local);
    char name[128];
    std::snprintf(name, sizeof name, "/[%04d-%02d-%02d]_[%02d_%02d_%02d]_[%d]_[%u].jpg", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, alarm.type,
                  alarm.alarmSeq);
    return IvsAlarmPictureFolder(root, alarm) + name;
}

int SaveIvsAlarmPicture(const std::string& root, const IVS_ALARM_RECORD& alarm, const uint8_t* picture, size_t length,
                        std::string* picturePath, std::string* recordPath)
{
    if (picture == nullptr || length == 0)
        return -1;
    std::error_code error;
    std::filesystem::create_directories(IvsAlarmPictureFolder(root, alarm), error);
    const std::string path = IvsAlarmPicturePath(root, alarm);
    const std::string ivsPath = path + ".ivs";
    const std::vector<uint8_t> record = BuildIvsPictureRecord(alarm);
    const bool pictureWritten = WriteFile(path, picture, length);
    const bool recordWritten = WriteFile(ivsPath, record.data(), record.size());
    if (!pictureWritten || !recordWritten)
        return -1;
    if (picturePath != nullptr)
        *picturePath = path;
    if (recordPath != nullptr)
        *recordPath = ivsPath;
    return 0;
}
