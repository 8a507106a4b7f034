// The local database: one SQLite file per server next to the program, with three tables per user
// that list the record and picture files this client produced, the download tasks of the download
// list and the platform record files of each task. CLocalDataBase owns the connection and runs
// every statement; every other part of the client reaches the file only through it.
//
// The file is "<program folder>%d%d%d%d.db" from the four numbers of the login server address
// (127.0.0.1 gives 127001.db, a host name 0000.db); the tables are "RecordPicTable%d",
// "RecordTempTable%d" and "RecordinfoTable%d" from the logged-in user's id. Both are fixed by the
// first successful open of the process.
//
// Every value goes into its statement as a bound parameter: a text holding quotes or SQL words is
// stored and read back unchanged. Texts are UTF-8; a stored text longer than a fixed field is cut
// at a character boundary when it is read into that field.
//
// Results: 0 success, -1 database not open or a statement failed, -2 the table is missing and
// cannot be made, or the insert failed.
//
// Threads: no lock; the UI thread is its only user.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One row of the local file table: a local record file (nType 0) or a picture (nType 1).
struct LOCAL_FILE_INFO {
    int32_t nType = 0;
    std::string strDepartMentID;
    std::string strDevID;
    std::string strChnID;
    std::string strEquipmentName;
    std::string strChannelName;
    std::string strStartTime;   // "%04d-%02d-%02d%02d:%02d:%02d" local time, no blank before the hour
    std::string strEndTime;     // the same form
    std::string strFinishTime;  // the same form
    std::string strLength;      // record files: decimal; pictures: "%d*%d"
    std::string strCatchReason;
    std::string strRemark;
    std::string strFilePath;  // record files: the folder; pictures: the full path
    std::string strFileName;
    int32_t nFileIndex = 0;  // the download task's index, 0 for pictures of the picture library
};

// One download task of the download list. Texts end in a zero byte.
struct DOWNLOAD_TASK_INFO {
    int32_t nReserved = 0;  // neither stored nor loaded
    char szCameraId[32] = {};
    char szFileName[256] = {};
    char szTempFileName[256] = {};
    char szFilePath[260] = {};
    int32_t nFileIndex = 0;
    int32_t nDownloadNum = 0;
    int32_t nFileLength = 0;
    int32_t nProgress = 0;
    int32_t nStartTime = 0;
    int32_t nEndTime = 0;
    int32_t nDownloadType = 0;
    int32_t nIPC = 0;
    int32_t nDevVisit = 0;
    int32_t nSource = 0;
    char szFileNameExt[5] = {};
    int32_t nCurrentIndex = 0;
};

// One platform record file of a download task (the 160-byte entry of record query results).
struct RECORD_FILE_INFO {
    uint8_t source = 0;
    uint8_t recordType = 0;
    char reserved[2] = {};
    int32_t startTime = 0;
    int32_t endTime = 0;
    char name[64] = {};
    int32_t length = 0;
    int32_t planId = 0;
    int32_t ssId = 0;
    char diskID[32] = {};
    int32_t fileHandle = 0;
    char devId[32] = {};
    int32_t channelNo = 0;
};
static_assert(sizeof(RECORD_FILE_INFO) == 160, "a record file entry is 160 bytes");

// One local record file as the local record search lists it. Times are seconds since 1970, 0 when
// the stored text gives no valid date and time.
struct LOCAL_RECORD_ITEM {
    uint32_t nStartTime = 0;
    uint32_t nEndTime = 0;
    char szChannelName[81] = {};
    char szEquipmentName[81] = {};
    char szChnID[34] = {};
    int32_t nLength = 0;
    char szFilePath[260] = {};
    uint32_t nFinishTime = 0;
    char szFileName[84] = {};
    int32_t nFileIndex = 0;  // the download task's index (0 for the live and playback windows' records)
};

// The kinds of OpenTable.
enum LocalTableKind : int {
    kLocalFileTable = 0,
    kDownloadTaskTable = 1,
    kRecordFileTable = 2,  // and then the local file table
};

// The modes of the two queries: the id column the rows are selected by.
enum LocalQueryMode : int {
    kQueryByDepartment = 0,  // strDepartMentID
    kQueryByDevice = 1,      // strDevID
    kQueryByChannel = 2,     // strChnID
};

// Formats a local time as the tables store it: "2012-03-0509:07:03".
std::string LocalDbTimeText(time_t when);
// Reads a stored time text ("%d-%d-%d:%d:%d", the third number being day * 100 + hour) into
// seconds since 1970 as local time; false when it does not give a valid date and time with a year
// from firstYear to 2099 (*when is then 0).
bool ParseLocalDbTime(const std::string& text, int firstYear, time_t* when);

class CLocalDataBase {
public:
    // What the database opens: the program folder (ending in "/"), the login server address and
    // the logged-in user's id, asked for at each open until one succeeds.
    struct LoginPlace {
        std::string folder;
        std::string serverAddress;
        int32_t userId = 0;
    };
    using LoginSource = std::function<LoginPlace()>;

    explicit CLocalDataBase(LoginSource source = {});
    ~CLocalDataBase();
    CLocalDataBase(const CLocalDataBase&) = delete;
    CLocalDataBase& operator=(const CLocalDataBase&) = delete;

    void SetLoginSource(LoginSource source) { source_ = std::move(source); }

    // The file name for a server address ("%d%d%d%d.db" from "%d.%d.%d.%d", unread numbers 0).
    static std::string FileNameFor(const std::string& serverAddress);

    // 1 open, 0 not. Once open, nothing happens (the folder is ignored). A file that is not a
    // whole, writable SQLite database (damaged, cut short, a folder, read-only) is not open and is
    // left as it is: nothing is written to it. A file another program holds locked is waited for
    // up to 5 s, then counts as not open; while it stays locked, later opens wait 0.2 s. Each
    // operation on a database that is not open tries to open it again.
    int Open(const std::string& folder);
    // Why the last open failed: the file and the reason in words for the operator; both empty
    // once a file is open or before any open.
    struct OpenFailure {
        std::string path;
        std::string reason;
    };
    const OpenFailure& LastOpenFailure() const { return openFailure_; }
    // The last table found with other columns than this version uses (another version's file):
    // the file, and the table and what it lacks in words (logged once). Empty once that table
    // reads as expected, or before.
    struct TableProblem {
        std::string table;
        std::string path;
        std::string reason;
    };
    const TableProblem& LastTableProblem() const { return tableProblem_; }
    // Opens, then makes sure the tables of the kind exist (probe the columns, then the table,
    // then create): 0, -1 not open, -2 a table could not be made. Other kinds: the local file table.
    int OpenTable(const std::string& folder, int kind);
    // The larger next free file index of the local file and download task tables; -1 on failure.
    int GetNextFileIndex();
    // MAX(nFileIndex) + 1 of the download task table (kind 1) or the local file table; 1 for an
    // empty table, -1 on failure.
    int QueryNextFileIndex(const std::string& folder, int kind);

    // Local file table.
    int InsertLocalFile(const LOCAL_FILE_INFO& info);
    // The rows of that path and name; -1 when the statement fails (also before the first open).
    int CountLocalFiles(const std::string& filePath, const std::string& fileName);
    // Deletes the rows of the path (every row of it when the name is empty); with openFirst the
    // table is made sure of first. 0 or -1.
    int DeleteLocalFile(const std::string& filePath, const std::string& fileName, bool openFirst);
    int DeleteLocalFilesOfTask(int fileIndex);
    int DeleteLocalFileOfTask(int fileIndex, const std::string& fileName);
    // Appends the pictures (nType 1) whose id column of the mode equals id and whose start time
    // lies between the two local times, both included, in the order of the rows. 0, or -1.
    int QueryPictures(std::list<LOCAL_FILE_INFO>& out, time_t from, time_t to, const std::string& departmentId,
                      const std::string& deviceId, const std::string& channelId, int mode);
    // Adds the record files (nType 0) selected the same way, by start time, each under the map's
    // largest key + 1 (0 for an empty map). A row whose end time gives no number stops the query
    // with -1 (the items added before stay).
    int QueryLocalRecords(std::map<int32_t, std::unique_ptr<LOCAL_RECORD_ITEM>>& out, time_t from, time_t to,
                          const std::string& departmentId, const std::string& deviceId, const std::string& channelId,
                          int mode);

    // Download task table.
    int InsertDownloadTask(const DOWNLOAD_TASK_INFO& info);
    int UpdateDownloadTask(int fileIndex, const std::string& tempFileName, int progress, int currentIndex,
                           int downloadNum);
    // Deletes the task row, then the task's record file rows; the result of the second delete.
    int DeleteDownloadTask(int fileIndex);
    // Appends every task row (nSource 2 when the row gives none). 0 or -1.
    int LoadDownloadTasks(std::list<DOWNLOAD_TASK_INFO>& out);

    // Record file table.
    int InsertRecordFileInfo(const RECORD_FILE_INFO& info, int fileIndex);
    // Appends the record files of the task in the order they were inserted. 0 or -1.
    int LoadRecordFileInfos(std::vector<RECORD_FILE_INFO>& out, int fileIndex);

    // The opened file's path and the three table names (empty before the first open).
    const std::string& Path() const { return path_; }
    const std::string& LocalFileTable() const { return localFileTable_; }
    const std::string& DownloadTaskTable() const { return downloadTaskTable_; }
    const std::string& RecordFileTable() const { return recordFileTable_; }

private:
    LoginPlace Place() const;
    std::string Folder() const { return Place().folder; }
    int EnsureTable(const std::string& table, const char* columns, const char* definition);
    // Runs a statement without rows; the binder binds its values. 0 or -1.
    int Execute(const std::string& sql, const std::function<bool(sqlite3_stmt*)>& bind);
    int Prepare(const std::string& sql, sqlite3_stmt** statement);

    // The reason a file cannot be taken as the database, empty when it can (db is open on it).
    // *locked: the file was held locked by another connection.
    static std::string CheckFile(const std::string& path, sqlite3* db, bool* locked);
    void SetOpenFailure(const std::string& path, const std::string& reason);
    // "missing: a, b": the columns of the list the table lacks.
    std::string MissingColumns(const std::string& table, const char* columns);
    void SetTableProblem(const std::string& table, const std::string& reason);

    LoginSource source_;
    OpenFailure openFailure_;
    TableProblem tableProblem_;
    std::map<std::string, std::string> told_;  // the problem logged for each table
    bool foundLocked_ = false;                 // the last open found the file locked
    sqlite3* db_ = nullptr;
    bool opened_ = false;
    std::string path_;
    std::string localFileTable_;
    std::string downloadTaskTable_;
    std::string recordFileTable_;
};
