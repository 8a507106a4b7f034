// The local database on a real SQLite file in a temporary program folder: the insert rate of one
// picture row (each insert its own transaction, as the client files them), and the picture and
// local record queries over tables of 10,000 and 100,000 rows. The tables have no index: every
// query reads the whole local file table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "client/localdb/localdatabase.h"

namespace {

constexpr time_t kDayStart = 1330905600;  // 5 March 2012 00:00:00 UTC
constexpr int kChannels = 10;

class Folder {
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qel-localdb-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern + "/";
    }
    ~Folder()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

CLocalDataBase::LoginSource SourceFor(const std::string& folder)
{
    return [folder] { return CLocalDataBase::LoginPlace{folder, "127.0.0.1", 1}; };
}

LOCAL_FILE_INFO Row(int n)
{
    LOCAL_FILE_INFO info;
    info.nType = n % 2;
    info.strDepartMentID = "dep1";
    info.strDevID = "dev" + std::to_string(n % kChannels);
    info.strChnID = "ch" + std::to_string(n % kChannels);
    info.strEquipmentName = "Gate device";
    info.strChannelName = "Gate camera " + std::to_string(n % kChannels);
    info.strStartTime = LocalDbTimeText(kDayStart + n % 86400);
    info.strEndTime = LocalDbTimeText(kDayStart + n % 86400 + 60);
    info.strFinishTime = info.strEndTime;
    info.strLength = info.nType == 1 ? "704*576" : "1048576";
    info.strCatchReason = "daily maintain";
    info.strRemark = "bench";
    info.strFilePath = "/home/op/.local/share/QelClient/Picture/" + std::to_string(n) + ".jpg";
    info.strFileName = std::to_string(n) + ".rec";
    return info;
}

struct Filled {
    Folder folder;
    std::unique_ptr<CLocalDataBase> db;
};

// One database of that many rows per size (half pictures, half records, ten channels), filled
// once in one transaction so that filling is not what the benchmark waits for.
Filled& FilledDatabase(int rows)
{
    static std::map<int, std::unique_ptr<Filled>> built;
    auto& slot = built[rows];
    if (!slot) {
        slot = std::make_unique<Filled>();
        slot->db = std::make_unique<CLocalDataBase>(SourceFor(slot->folder.path()));
        slot->db->OpenTable(slot->folder.path(), kLocalFileTable);
        sqlite3* raw = nullptr;
        sqlite3_open(slot->db->Path().c_str(), &raw);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        const std::string sql =
            "INSERT INTO " + slot->db->LocalFileTable() + " VALUES(NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)";
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &insert, nullptr);
        for (int n = 0; n < rows; ++n) {
            const LOCAL_FILE_INFO info = Row(n);
            const std::string* texts[] = {&info.strDepartMentID,  &info.strDevID,       &info.strChnID,
                                          &info.strEquipmentName, &info.strChannelName, &info.strStartTime,
                                          &info.strEndTime,       &info.strFinishTime,  &info.strLength,
                                          &info.strCatchReason,   &info.strRemark,      &info.strFilePath,
                                          &info.strFileName};
            sqlite3_bind_int(insert, 1, info.nType);
            int i = 2;
            for (const std::string* text : texts) {
                sqlite3_bind_text(insert, i++, text->c_str(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
            }
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    return *slot;
}

void BM_InsertLocalFile(benchmark::State& state)
{
    Folder folder;
    CLocalDataBase db(SourceFor(folder.path()));
    int n = 0;
    for (auto _ : state) {
        if (db.InsertLocalFile(Row(n++)) != 0) {
            state.SkipWithError("insert failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertLocalFile)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One channel's pictures of the day: a tenth of the pictures, half of the rows are pictures.
void BM_QueryPictures(benchmark::State& state)
{
    CLocalDataBase& db = *FilledDatabase(static_cast<int>(state.range(0))).db;
    size_t found = 0;
    for (auto _ : state) {
        std::list<LOCAL_FILE_INFO> pictures;
        if (db.QueryPictures(pictures, kDayStart, kDayStart + 86399, "", "", "ch1", kQueryByChannel) != 0) {
            state.SkipWithError("query failed");
            break;
        }
        found = pictures.size();
    }
    state.counters["rows"] = static_cast<double>(found);
}
BENCHMARK(BM_QueryPictures)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

// One channel's local records of the day, sorted by start time.
void BM_QueryLocalRecords(benchmark::State& state)
{
    CLocalDataBase& db = *FilledDatabase(static_cast<int>(state.range(0))).db;
    size_t found = 0;
    for (auto _ : state) {
        std::map<int32_t, std::unique_ptr<LOCAL_RECORD_ITEM>> records;
        if (db.QueryLocalRecords(records, kDayStart, kDayStart + 86399, "", "", "ch0", kQueryByChannel) != 0) {
            state.SkipWithError("query failed");
            break;
        }
        found = records.size();
    }
    state.counters["rows"] = static_cast<double>(found);
}
BENCHMARK(BM_QueryLocalRecords)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
