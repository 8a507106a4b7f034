/*
 * Ties a download to its files on disk and keeps the names, the files and the local file rows in
 * step. NameTask fixes folder, name and extension at the start, ResumeFile finds what an earlier
 * run left, StorePartRow gives a written file its final name and files its row, and
 * DeleteTaskFiles clears an unfinished download. They share their state through the task: folder,
 * tempName and partCount, which several of them change. Files are renamed or removed only under
 * paths that SafePath accepts.
 */
#include "client/playback/downloadfiles.h"

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/ov_api/ov_file.h"
#include "base/ov_api/ov_path.h"
#include "model/datastore/devicecodes.h"
#include "ui/toolkit/messagedlg.h"

namespace {

// The longest full path, in bytes, that NameTask accepts: 259 passes and 260 is refused.
constexpr size_t kMaxPath = 259;
// Same-second names tried before a download is given up as unnameable.
constexpr int32_t kNameCounterLimit = 100000;

// Gives -1 when the size can't be read, for instance because the file is missing. The error_code
// overload keeps that case from throwing, so callers test the sign.
int64_t FileSize(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(OV_NativePath(path), error);
    return error ? -1 : static_cast<int64_t>(size);
}

// A device field may fill its whole array without a terminating zero, so the scan stops at the
// array's size as well as at the first zero.
std::string DeviceField(const char* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n] != '\0')
        ++n;
    return std::string(field, n);
}

// Renames without replacing a file already there: a hard link fails on an existing name, then the
// old name goes. A failure leaves the file under its old name.
bool RenameKeeping(const std::string& from, const std::string& to)
{
    const std::string source = OV_NativePath(from), target = OV_NativePath(to);
    // Two spellings of one native path count as already renamed. Without this the link below would
    // fail on the file's own name.
    if (source == target)
        return true;
    if (::link(source.c_str(), target.c_str()) != 0)
        return false;
    ::unlink(source.c_str());
    return true;
}

std::string LocalTime(int64_t when)
{
    return LocalDbTimeText(static_cast<time_t>(when));
}

}  // namespace

bool DownloadFiles::Exists(const std::string& path)
{
    std::error_code error;
    // The error_code overload doesn't throw, so a look-up that fails reads as "not there".
    return !path.empty() && std::filesystem::exists(OV_NativePath(path), error);
}

bool DownloadFiles::IsPlainName(const std::string& name)
{
    // Guards names that are joined to the record folder: "a.hav" passes, while "..", "x/a.hav" and
    // an empty name don't.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string DownloadFiles::RecordFolder() const
{
    std::string folder = host_.recordFolder ? host_.recordFolder() : std::string();
    // Names are appended straight to the folder, so it has to end in "/". An empty folder stays
    // empty, as a "/" here would turn it into the root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool DownloadFiles::SafePath(const std::string& path) const
{
    // Without a configured record folder the answer is false for every path, and then nothing is
    // renamed or removed.
    return IsPathInsideFolder(path, RecordFolder());
}

bool DownloadFiles::FileOpens(const std::string& path) const
{
    std::ifstream file(OV_NativePath(path), std::ios::binary);
    return file.is_open();
}

// Fills in extension, folder and fileName as it goes, so the task is already changed when a name
// is refused. A failed device look-up returns false without a message and leaves the task alone.
// The `listed` function must be set; it gets the file name with its extension and without the
// folder.
bool DownloadFiles::NameTask(DOWNLOAD_TASK& task, int64_t now, const std::function<bool(const std::string&)>& listed,
                             CWnd* owner) const
{
    auto device = std::make_unique<DEVICE_INFO>();
    int32_t number = 0;
    if (!host_.resolveDeviceOrChannel ||
        host_.resolveDeviceOrChannel(task.cameraId.c_str(), device.get(), &number) != 0)
        return false;
    // Another manufacturer gets no extension, which makes the check of the finished name below
    // refuse the download.
    task.extension = device->manufacturer == 1 ? ".kvr" : device->manufacturer == 2 ? ".hav" : "";
    task.folder = RecordFolder();
    // A second download of the same second must not share a file, whatever its kind.
    std::string name = DownloadFileName(now, 0);
    // The plain time is tried first, then the time with a counter behind it: 20240102030405,
    // 202401020304051, 202401020304052. A name is free only when disk, database and list all lack
    // it.
    for (int32_t counter = 1; counter < kNameCounterLimit; ++counter) {
        const std::string file = name + task.extension;
        const bool taken = Exists(task.folder + file) ||
                           (host_.database != nullptr && host_.database->CountLocalFiles(task.folder, file) > 0) ||
                           listed(file);
        if (!taken)
            break;
        name = DownloadFileName(now, counter);
    }
    // Kept without the extension, because part names put their "_1" between the two.
    task.fileName = name;
    const std::string candidate = task.folder + name + task.extension;
    // A folder of one character or less is either missing or just "/", and neither is accepted as
    // a record folder.
    const bool named = candidate.size() <= kMaxPath && task.folder.size() > 1 &&
                       (task.extension == ".kvr" || task.extension == ".hav");
    if (!named) {
        auto tr = [this](const std::string& text) { return host_.translate ? host_.translate(text) : text; };
        ShowMessageBoxEx(owner, tr("FileNameTooLong"), tr("System Prompt"), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    OV_MakeFolderOf(OV_NativePath(task.folder));
    return true;
}

std::string DownloadFiles::WrittenFile(const DOWNLOAD_TASK& task) const
{
    // Judged by the names alone; the file itself need not exist yet.
    const std::string path = task.TempFilePath();
    return IsPlainName(task.tempName) && SafePath(path) ? path : std::string();
}

int64_t DownloadFiles::DownloadedSize(const DOWNLOAD_TASK& task) const
{
    int64_t total = 0;
    // Parts count from 1. A missing part has size -1 and adds nothing, so parts of 700 and 300
    // bytes with 50 bytes in the file being written give 1050.
    for (int32_t part = 1; part <= task.partCount; ++part) {
        const int64_t size = FileSize(task.PartFilePath(part));
        if (size > 0)
            total += size;
    }
    if (IsPlainName(task.tempName)) {
        const int64_t size = FileSize(task.TempFilePath());
        if (size > 0)
            total += size;
    }
    return total;
}

std::string DownloadFiles::ResumeFile(DOWNLOAD_TASK& task, int64_t* written) const
{
    *written = 0;
    // The file being written is still there, so the parts before it and their rows stay as they
    // are.
    if (IsPlainName(task.tempName) && SafePath(task.TempFilePath()) && Exists(task.TempFilePath())) {
        *written = DownloadedSize(task);
        return task.tempName;
    }
    // Goes back from the last part until one is found on disk. With three parts and the third
    // missing, the rows of parts 3 and 2 are deleted, partCount ends at 1 and part 2 becomes the
    // file being written.
    while (task.partCount > 0) {
        const std::string part = task.PartFileName(task.partCount);
        // Lowered before DownloadedSize runs, or the part taken up again would be counted both as
        // a part and as the file being written.
        --task.partCount;
        if (host_.database != nullptr)
            host_.database->DeleteLocalFileOfTask(task.fileIndex, part);
        if (Exists(task.folder + part) && SafePath(task.folder + part)) {
            // The part is written on from here: it is the file being written.
            task.tempName = part;
            *written = DownloadedSize(task);
            return part;
        }
    }
    // No part was usable; partCount is 0 by now and the download begins with nothing written.
    return {};
}

// When the camera can't be resolved, neither the file nor the database is touched.
void DownloadFiles::StorePartRow(DOWNLOAD_TASK& task, int64_t start, int64_t end, const std::string& path) const
{
    auto device = std::make_unique<DEVICE_INFO>();
    int32_t number = 0;
    if (!host_.resolveDeviceOrChannel ||
        host_.resolveDeviceOrChannel(task.cameraId.c_str(), device.get(), &number) != 0)
        return;
    const std::string deviceId = DeviceField(device->deviceId, sizeof(device->deviceId));
    std::string channelId;
    // The number indexes a fixed table, so one outside it leaves the channel id empty instead of
    // reading past the end.
    if (number >= 0 && number < kDeviceTableSlots)
        channelId = DeviceField(device->channelIds[number], sizeof(device->channelIds[number]));
    CHANNEL_INFO channel{};
    if (host_.channelInfo && !channelId.empty())
        host_.channelInfo(channelId.c_str(), &channel);

    LOCAL_FILE_INFO info;
    info.nType = 0;
    info.strDepartMentID = host_.departmentOf ? host_.departmentOf(deviceId) : std::string();
    info.strDevID = deviceId;
    info.strChnID = channelId;
    info.strEquipmentName = host_.title ? host_.title(deviceId, true) : std::string();
    // A device of the IPC type shows its own title as the channel name too.
    info.strChannelName = device->deviceType == DEVICE_TYPE_IPC
                              ? info.strEquipmentName
                              : (host_.title ? host_.title(channelId, false) : std::string());
    info.strStartTime = LocalTime(start);
    info.strEndTime = LocalTime(end);
    info.strFinishTime = LocalTime(host_.now ? host_.now() : static_cast<int64_t>(std::time(nullptr)));
    info.nFileIndex = task.fileIndex;
    info.strFilePath = task.folder;
    // The caller must have counted the part already: partCount 2 names the file "..._2" plus
    // extension, and 0 means the download is one whole file.
    info.strFileName = task.partCount != 0 ? task.PartFileName(task.partCount) : task.fileName + task.extension;
    if (SafePath(path)) {
        // Opening for both reading and writing neither creates a missing file nor empties an
        // existing one, so this only tests that the file is there and writable.
        std::fstream file(OV_NativePath(path), std::ios::in | std::ios::out | std::ios::binary);
        if (file.is_open()) {
            file.close();
            const int64_t size = FileSize(path);
            // Whole kilobytes plus one, so the length is at least 1: 0 and 1023 bytes give 1, 1024
            // gives 2 and 2500 gives 3.
            info.strLength = std::to_string((size < 0 ? 0 : size) / 1024 + 1);
            const std::string target = info.strFilePath + info.strFileName;
            // The target is built from the task's own names, so it is checked apart from the
            // source path.
            if (SafePath(target))
                RenameKeeping(path, target);
        }
    }
    if (host_.saveLocalFileRecord)
        host_.saveLocalFileRecord(info);
}

void DownloadFiles::DeleteTaskFiles(DOWNLOAD_TASK& task) const
{
    // A finished download keeps its files, its rows and its part count.
    if (task.state == kDownloadFinished)
        return;
    std::error_code error;
    if (task.partCount > 0) {
        if (host_.database != nullptr)
            host_.database->DeleteLocalFilesOfTask(task.fileIndex);
        // Removal reports through `error` and doesn't throw, so one part that can't be removed
        // doesn't keep the others from being tried.
        for (int32_t part = 1; part <= task.partCount; ++part) {
            const std::string path = task.PartFilePath(part);
            if (SafePath(path) && FileOpens(path))
                std::filesystem::remove(OV_NativePath(path), error);
        }
    }
    if (IsPlainName(task.tempName) && SafePath(task.TempFilePath()) && FileOpens(task.TempFilePath()))
        std::filesystem::remove(OV_NativePath(task.TempFilePath()), error);
    // Later size and resume look-ups must not go searching for the parts just deleted.
    task.partCount = 0;
}
