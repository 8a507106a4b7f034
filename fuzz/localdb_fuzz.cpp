// The local database file lies in the program folder, where anything may have written it: any
// bytes as a database must give -1 or rows from every load and query, never a crash.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/localdb/localdatabase.h"

namespace {

// Made once, on the first call, and reused for later inputs. mkdtemp replaces the X's inside
// pattern itself, so pattern holds the real name afterwards. Both results end in a slash because
// callers append file names directly.
const std::string& FuzzFolder()
{
    static const std::string folder = [] {
        std::string pattern = "/tmp/qel-localdb-fuzz-XXXXXX";
        return mkdtemp(pattern.data()) != nullptr ? pattern + "/" : std::string("/tmp/");
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = FuzzFolder();
    const std::string path = folder + "127001.db";
    {
        // The inner scope closes the stream, so the bytes are in the file before the database
        // opens it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::error_code ec;
    // A journal left by an earlier input must not affect this one; ec keeps a failed removal from
    // throwing.
    std::filesystem::remove(path + "-journal", ec);
    {
        CLocalDataBase db([&folder] { return CLocalDataBase::LoginPlace{folder, "127.0.0.1", 1}; });
        db.GetNextFileIndex();
        std::list<DOWNLOAD_TASK_INFO> tasks;
        db.LoadDownloadTasks(tasks);
        std::vector<RECORD_FILE_INFO> files;
        // These indexes come from the input's own rows; index 0 below is queried even when no task
        // loads.
        for (const DOWNLOAD_TASK_INFO& task : tasks)
            db.LoadRecordFileInfos(files, task.nFileIndex);
        db.LoadRecordFileInfos(files, 0);
        for (int mode = 0; mode < 3; ++mode) {
            std::list<LOCAL_FILE_INFO> pictures;
            db.QueryPictures(pictures, 0, 4102444799, "dep1", "dev1", "ch1", mode);
            std::map<int32_t, std::unique_ptr<LOCAL_RECORD_ITEM>> records;
            db.QueryLocalRecords(records, 0, 4102444799, "dep1", "dev1", "ch1", mode);
        }
        db.CountLocalFiles("/p/a.jpg", "");
    }
    return 0;
}
