/*
 * Keeps local file entries, download tasks and the record files belonging to them in one SQLite
 * file per server address, in tables named after the user's id. Most operations go through
 * OpenTable: Open checks the file and keeps one connection for the object's life, then EnsureTable
 * looks for the table or creates it. Writes run through Execute with bound values, while reads
 * step a Statement of their own. The updates and deletes by file index, and CountLocalFiles, do
 * not open anything and answer -1 until another operation has. Start times are stored as text that
 * sorts in time order, which the range queries rely on.
 */
#include "client/localdb/localdatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "base/log/clogger.h"
#include "platform/win/textcodec.h"

namespace {

// How long a statement waits for another connection's lock on the file before it fails.
constexpr int kBusyWaitMs = 5000;
// How long an open waits once the file was found locked: while it stays locked, every operation
// tries it again without stalling the client for the whole wait.
constexpr int kLockedRetryWaitMs = 200;

// The tables' columns in table order, and their definitions as CREATE writes them. No key, index
// or constraint.
constexpr const char* kLocalFileColumns =
    "nID, nType, strDepartMentID, strDevID, strChnID, strEquipmentName, strChannelName, strStartTime, "
    "strEndTime, strFinishTime, strLength, strCatchReason, strRemark, strFilePath, strFileName, nFileIndex";
// Must list the same columns as kLocalFileColumns. SQLite does not enforce the varchar lengths, so
// longer texts are stored whole.
constexpr const char* kLocalFileDefinition =
    "nID BIGINT, nType INT, strDepartMentID varchar(10), strDevID varchar(10), strChnID varchar(12), "
    "strEquipmentName varchar(64), strChannelName varchar(64), strStartTime varchar(20), strEndTime varchar(20), "
    "strFinishTime varchar(20), strLength varchar(20), strCatchReason varchar(10), strRemark varchar(20), "
    "strFilePath varchar(256), strFileName varchar(64), nFileIndex INT";

// The order matters twice: InsertDownloadTask binds its values in it, and LoadDownloadTasks reads
// the result of SELECT * by position, from nID at 0 to nCurrentIndex at 16. A new column belongs
// at the end, in the definition too.
constexpr const char* kDownloadTaskColumns =
    "nID, nFileIndex, szCameraId, nStartTime, nEndTime, nDownloadNum, nDownloadType, szFilePath, szFileName, "
    "szTempFileName, nFileLength, nProgress, nIPC, nDevVisit, nSource, szFileNameExt, nCurrentIndex";
constexpr const char* kDownloadTaskDefinition =
    "nID BIGINT, nFileIndex INT, szCameraId varchar(12), nStartTime INT, nEndTime INT, nDownloadNum INT, "
    "nDownloadType INT, szFilePath varchar(256), szFileName varchar(256), szTempFileName varchar(256), "
    "nFileLength INT, nProgress INT, nIPC INT, nDevVisit INT, nSource INT, szFileNameExt varchar(5), "
    "nCurrentIndex INT";

// The last column, nFileIndex, ties a row to its download task; LoadRecordFileInfos selects by it
// and DeleteDownloadTask deletes by it. The positions 1 to 13 are read by number, so the order is
// fixed.
constexpr const char* kRecordFileColumns =
    "nID, source, recordType, reserved, startTime, endTime, name, length, planId, ssId, diskID, fileHandle, devId, "
    "channelNo, nFileIndex";
constexpr const char* kRecordFileDefinition =
    "nID BIGINT, source INT, recordType INT, reserved varchar(2), startTime INT, endTime INT, name varchar(64), "
    "length INT, planId INT, ssId INT, diskID varchar(32), fileHandle INT, devId varchar(32), channelNo INT, "
    "nFileIndex INT";

// Finalizes on every path out.
struct Statement {
    // Finalizing a null statement does nothing, so a failed Prepare needs no special care. A copy
    // of this struct would finalize the same statement twice; pass the pointer on instead.
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
    // Finalizes now; the answer of sqlite3_finalize.
    int Finish()
    {
        // Finalizing reports the error of the last step, if there was one. The pointer is cleared
        // so that the destructor does not finalize again.
        const int rc = sqlite3_finalize(s);
        s = nullptr;
        return rc;
    }
};

bool BindText(sqlite3_stmt* s, int index, std::string_view text)
{
    // A null pointer would bind NULL: an empty text stays a text.
    const char* data = text.data() != nullptr ? text.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a caller may bind a temporary such as the
    // result of LocalDbTimeText. The index counts from 1.
    return sqlite3_bind_text(s, index, data, static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool BindInt(sqlite3_stmt* s, int index, int64_t value)
{
    // Bound as 64 bits, so signed and unsigned 32-bit fields both keep their value.
    return sqlite3_bind_int64(s, index, value) == SQLITE_OK;
}

// A fixed field's text: up to its first zero byte, at most its width.
template <size_t N>
std::string_view FieldText(const char (&field)[N])
{
    // The field need not end in a zero: one filled to its last byte gives all N bytes. The view
    // points into the field, which must outlive it.
    const void* zero = std::memchr(field, 0, N);
    return std::string_view(field, zero != nullptr ? static_cast<const char*>(zero) - field : N);
}

// A column's text as stored, up to its first zero byte; empty for NULL.
std::string_view ColumnText(sqlite3_stmt* s, int column)
{
    // The text is fetched before its length, because fetching may convert the value and the length
    // has to be that of the converted form. The view holds until the statement is stepped or
    // finalized, so callers copy what they keep.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    if (text == nullptr)
        return {};
    const auto bytes = static_cast<size_t>(sqlite3_column_bytes(s, column));
    std::string_view view(text, bytes);
    const size_t zero = view.find('\0');
    return zero == std::string_view::npos ? view : view.substr(0, zero);
}

// Copies text into a fixed field of width N, cut at a character boundary to at most max bytes;
// the rest of the field is zero.
template <size_t N>
void CopyField(char (&field)[N], std::string_view text, size_t max)
{
    // Callers that pass the field's size less one keep a terminating zero; those that pass the
    // full size may fill the field to its last byte.
    const size_t n = qel::Utf8CutLength(text, std::min(max, N));
    // An empty view may hold a null pointer, which memcpy must not be given even for no bytes.
    if (n > 0)
        std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// Reads a signed decimal number as "%d" does (leading blanks, a sign, digits; saturated at the
// int range); false when no digit follows.
bool ScanInt(std::string_view text, size_t* pos, int* value)
{
    // Works on a copy of the position: on failure neither pos nor value is changed.
    size_t i = *pos;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    int64_t v = 0;
    // The running value is held at 2147483648, one above INT_MAX, so a long row of digits cannot
    // overflow. That one extra step lets "-2147483648" come out exactly, while the positive form
    // is lowered to 2147483647 below.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        v = std::min<int64_t>(v * 10 + (text[i] - '0'), int64_t{INT_MAX} + 1);
    v = negative ? -v : std::min<int64_t>(v, INT_MAX);
    *value = static_cast<int>(v);
    *pos = i;
    return true;
}

// Reads "%d-%d-%d:%d:%d" into the five numbers (unread ones stay 0); the count read.
int ScanTimeNumbers(std::string_view text, int numbers[5])
{
    // There is no separator between day and hour, so both are read as one number:
    // "2024-03-0512:30:45" gives 2024, 3, 512, 30, 45.
    static constexpr char kSeparators[] = {'-', '-', ':', ':'};
    std::fill(numbers, numbers + 5, 0);
    size_t pos = 0;
    for (int i = 0; i < 5; ++i) {
        // A separator with no number after it does not count: "2024-" gives 1.
        if (!ScanInt(text, &pos, &numbers[i]))
            return i;
        if (i < 4) {
            if (pos >= text.size() || text[pos] != kSeparators[i])
                return i + 1;
            ++pos;
        }
    }
    return 5;
}

bool IsLeapYear(int year)
{
    // So 2000 and 2024 have a 29 February, and 1900 has none.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The five numbers as a local date and time (the third is day * 100 + hour); false when they are
// not a valid one with a year from firstYear to 2099.
bool TimeFromNumbers(const int numbers[5], int firstYear, time_t* when)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    *when = 0;
    const int year = numbers[0];
    const int month = numbers[1];
    // 512 splits into day 5 and hour 12. A date without an hour, such as 5, gives day 0 and is
    // refused below.
    const int day = numbers[2] / 100;
    const int hour = numbers[2] % 100;
    const int minute = numbers[3];
    const int second = numbers[4];
    // A negative third number is refused here, so the hour taken from it needs no lower check.
    if (year < firstYear || year > 2099 || month < 1 || month > 12 || numbers[2] < 0)
        return false;
    // February 2024 gets 28 + 1 = 29 days. The check comes before mktime, which would turn 30
    // February into a day in March instead of failing.
    const int days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    if (day < 1 || day > days || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 leaves it to mktime to find out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    const time_t t = std::mktime(&tm);
    // Times before the epoch are refused as well, so the first hours of 1970 fail in zones east of
    // UTC. The result then stays 0.
    if (t == static_cast<time_t>(-1) || t < 0)
        return false;
    *when = t;
    return true;
}

// A decimal text as "%d" reads it; 0 when it holds no number.
int DecimalValue(std::string_view text)
{
    // Text after the number is ignored: "12 MB" gives 12.
    size_t pos = 0;
    int value = 0;
    return ScanInt(text, &pos, &value) ? value : 0;
}

const char* ModeColumn(int mode)
{
    // A column name cannot be a bound value and goes into the SQL as text, so it comes from this
    // fixed set. An unknown mode gives null, on which the queries answer -1.
    switch (mode) {
        case kQueryByDepartment:
            return "strDepartMentID";
        case kQueryByDevice:
            return "strDevID";
        case kQueryByChannel:
            return "strChnID";
        default:
            return nullptr;
    }
}

const std::string& ModeId(int mode, const std::string& departmentId, const std::string& deviceId,
                          const std::string& channelId)
{
    // Picks the id that belongs to ModeColumn's column; the two must stay in step. Other modes
    // would fall to the channel id, but the queries have left by then.
    return mode == kQueryByDepartment ? departmentId : mode == kQueryByDevice ? deviceId : channelId;
}

}  // namespace

std::string LocalDbTimeText(time_t when)
{
    std::tm tm{};
    localtime_r(&when, &tm);
    char text[64];
    // Day and hour stand together without a space, as in "2024-03-0512:30:45". The fixed widths
    // with leading zeros make comparing texts the same as comparing local times, which the range
    // queries need. ScanTimeNumbers reads this same form back.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

bool ParseLocalDbTime(const std::string& text, int firstYear, time_t* when)
{
    int numbers[5];
    // The count read is not needed, as missing numbers are 0: "2024-03-0512" is taken as 12:00:00,
    // while a text that ends before the day fails the day check.
    ScanTimeNumbers(text, numbers);
    return TimeFromNumbers(numbers, firstYear, when);
}

CLocalDataBase::CLocalDataBase(LoginSource source) : source_(std::move(source)) {}

CLocalDataBase::~CLocalDataBase()
{
    // SQLite refuses to close a connection with open statements. The operations finalize theirs
    // before they return, so none is left here.
    if (db_ != nullptr)
        sqlite3_close(db_);
}

CLocalDataBase::LoginPlace CLocalDataBase::Place() const
{
    // Without a source the place is a default one, and the file and table names follow from its
    // values.
    return source_ ? source_() : LoginPlace{};
}

std::string CLocalDataBase::FileNameFor(const std::string& serverAddress)
{
    int numbers[4] = {0, 0, 0, 0};
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (!ScanInt(serverAddress, &pos, &numbers[i]))
            break;
        if (i < 3) {
            if (pos >= serverAddress.size() || serverAddress[pos] != '.')
                break;
            ++pos;
        }
    }
    char name[80];
    std::snprintf(name, sizeof(name), "%d%d%d%d.db", numbers[0], numbers[1], numbers[2], numbers[3]);
    return name;
}

int CLocalDataBase::Open(const std::string& folder)
{
    // Once open, the connection stays with its first file and user: a later folder or login place
    // is not looked at.
    if (opened_)
        return 1;
    const LoginPlace place = Place();
    // The name is appended as it is, so folder must end with a separator.
    const std::string path = folder + FileNameFor(place.serverAddress);
    std::error_code ec;
    // The error code form does not throw. A file that does not exist passes both checks below and
    // is created by SQLite.
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) {
        SetOpenFailure(path, "it is a folder, not a database file");
        return 0;
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        SetOpenFailure(path, "it is not a regular file");
        return 0;
    }
    sqlite3* db = nullptr;
    // SQLite usually hands out a connection even when opening fails. It holds the error text and
    // still has to be closed; it is null only when memory ran out, and closing null does nothing.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        SetOpenFailure(path,
                       std::string("it cannot be opened (") + (db != nullptr ? sqlite3_errmsg(db) : "no memory") + ")");
        sqlite3_close(db);
        return 0;
    }
    // Another connection holds the file for a moment (another program reading it): a statement
    // waits for it rather than failing, which lost rows (a download's part row among them). The
    // check below waits the same, so a file held longer counts as locked, not as damaged.
    sqlite3_busy_timeout(db, foundLocked_ ? kLockedRetryWaitMs : kBusyWaitMs);
    bool locked = false;
    const std::string reason = CheckFile(path, db, &locked);
    // Decides the wait of the next attempt: 200 ms after a locked file, the full 5 seconds
    // otherwise.
    foundLocked_ = locked;
    if (!reason.empty()) {
        SetOpenFailure(path, reason);
        sqlite3_close(db);
        return 0;
    }
    // The short wait was meant for the check alone; the statements to come get the full one.
    sqlite3_busy_timeout(db, kBusyWaitMs);
    // Logged just when an earlier attempt had failed, so a normal start writes nothing.
    if (!openFailure_.path.empty())
        QEL_LOG(LOG_INFO, "CLocalDataBase: %s is open now", path.c_str());
    openFailure_ = {};
    // The members are set after every check has passed, so a failed attempt leaves the object
    // closed and the next operation tries again.
    db_ = db;
    opened_ = true;
    path_ = path;
    const std::string user = std::to_string(place.userId);
    // User 7 gets RecordPicTable7, RecordTempTable7 and RecordinfoTable7. These names are built
    // into the SQL as text, since a table name cannot be bound.
    localFileTable_ = "RecordPicTable" + user;
    downloadTaskTable_ = "RecordTempTable" + user;
    recordFileTable_ = "RecordinfoTable" + user;
    return 1;
}

// Answers an empty text for a usable file, otherwise the reason it is refused. locked is set just
// when the reason is another connection's lock.
std::string CLocalDataBase::CheckFile(const std::string& path, sqlite3* db, bool* locked)
{
    *locked = false;
    // SQLite opens a write-protected file read-only without an error even when writing was asked
    // for, so this has to be checked separately.
    if (sqlite3_db_readonly(db, "main") == 1)
        return "it is read-only";
    // SQLite takes a file shorter than its first page for an empty database and would write a new
    // one over it: a file that has bytes must hold at least the header and whole pages.
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    // A size of 0 is a new database and has no header yet. When the size cannot be read, the
    // decision is left to the check by SQLite below.
    if (!ec && size > 0) {
        unsigned char header[100] = {};
        std::ifstream in(path, std::ios::binary);
        in.read(reinterpret_cast<char*>(header), sizeof header);
        // The 16 bytes compared include the zero that ends the literal, which is part of the
        // file's signature.
        if (in.gcount() < static_cast<std::streamsize>(sizeof header) ||
            std::memcmp(header, "SQLite format 3", 16) != 0)
            return "it is not an SQLite database (damaged, or a file of another program)";
        // The page size is stored high byte first: 0x10 0x00 is 4096. 65536 does not fit in two
        // bytes and is stored as 1.
        const uint32_t pageSize = header[16] == 0 && header[17] == 1 ? 65536u : header[16] << 8 | header[17];
        // With pages of 4096, a file of 10000 bytes leaves a remainder of 1808 and is refused as
        // cut short.
        if (pageSize < 512 || size < pageSize || size % pageSize != 0)
            return "it is damaged: cut short (" + std::to_string(size) + " bytes, pages of " +
                   std::to_string(pageSize) + ")";
    }
    // Every page read once: a file cut short inside its pages or damaged in them is found now,
    // before anything is written to it.
    sqlite3_stmt* check = nullptr;
    // The argument 1 stops the check at its first finding. An intact file gives a single row "ok";
    // a damaged one gives a row that describes the damage.
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
    std::string result;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            result = text != nullptr ? text : "";
        }
    }
    // Taken before the statement is finalized, so that the text belongs to the step above.
    const std::string message = sqlite3_errmsg(db);
    sqlite3_finalize(check);
    if (rc == SQLITE_ROW && result == "ok")
        return "";
    // Told apart from damage, because a lock passes: Open keeps it in foundLocked_ and the next
    // operation tries again with the short wait.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        *locked = true;
        return "another program holds it locked";
    }
    if (rc == SQLITE_NOTADB)
        return "it is not an SQLite database (damaged, or a file of another program)";
    if (rc == SQLITE_ROW)
        return "it is damaged (" + result + ")";
    return "it is damaged or cannot be read (" + message + ")";
}

void CLocalDataBase::SetOpenFailure(const std::string& path, const std::string& reason)
{
    // Logged once per reason: every operation tries the file again.
    if (openFailure_.path != path || openFailure_.reason != reason)
        QEL_LOG(LOG_SEVERE, "CLocalDataBase: the local database %s is not used: %s", path.c_str(), reason.c_str());
    // Remembered for the comparison above and for Open, which clears it and logs the recovery once
    // the file opens.
    openFailure_ = {path, reason};
}

int CLocalDataBase::Prepare(const std::string& sql, sqlite3_stmt** statement)
{
    if (db_ == nullptr)
        return -1;
    // The length includes the terminating zero, which spares SQLite a copy of the text. SQL that
    // holds no statement succeeds with a null pointer, so that is treated as a failure too.
    return sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()) + 1, statement, nullptr) == SQLITE_OK &&
                   *statement != nullptr
               ? 0
               : -1;
}

// Runs one statement to its end and answers 0 or -1. An empty bind is allowed for SQL without
// parameters. A bind that fails ends the call before the first step, so nothing has been written.
int CLocalDataBase::Execute(const std::string& sql, const std::function<bool(sqlite3_stmt*)>& bind)
{
    Statement statement;
    if (Prepare(sql, &statement.s) != 0)
        return -1;
    if (bind && !bind(statement.s))
        return -1;
    int rc = sqlite3_step(statement.s);
    // Rows are passed over unread, which lets EnsureTable run a SELECT merely to see whether it
    // works.
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement.s);
    if (rc != SQLITE_DONE)
        return -1;
    return statement.Finish() == SQLITE_OK ? 0 : -1;
}

int CLocalDataBase::EnsureTable(const std::string& table, const char* columns, const char* definition)
{
    // The condition is never true, so no row is read, but preparing the statement already fails
    // when the table or one of the columns is missing.
    if (Execute(std::string("SELECT ") + columns + " FROM " + table + " WHERE 1 = 2", {}) == 0) {
        // The table is in order, so what was told about it is forgotten; the same problem coming
        // back later would be logged again.
        told_.erase(table);
        if (tableProblem_.table == table)
            tableProblem_ = {};
        return 0;
    }
    // The table may be there with other columns (another version's file): it is left as it is,
    // and what it lacks is told once.
    if (Execute("SELECT 1 FROM " + table + " WHERE 1 = 2 ", {}) == 0) {
        SetTableProblem(table, "its table " + table + " has other columns than this version of the client uses (" +
                                   MissingColumns(table, columns) + ")");
        // Answers 0 although columns are missing: statements that name a missing column fail by
        // themselves, and the loads with SELECT * can still read what is there.
        return 0;
    }
    return Execute("CREATE TABLE " + table + "(" + definition + ")", {}) == 0 ? 0 : -2;
}

std::string CLocalDataBase::MissingColumns(const std::string& table, const char* columns)
{
    std::vector<std::string> present;
    Statement statement;
    // Column 1 of table_info is the name. If the statement fails, present stays empty and every
    // wanted column is reported missing.
    if (Prepare("PRAGMA table_info(" + table + ")", &statement.s) == 0)
        while (sqlite3_step(statement.s) == SQLITE_ROW)
            present.emplace_back(ColumnText(statement.s, 1));
    std::string missing;
    const std::string_view all(columns);
    for (size_t start = 0; start < all.size();) {
        // For "nID, source" the first comma is at 3, which gives "nID", and the next name starts
        // at 5. The last name has no comma, so the end of the list takes its place.
        const size_t comma = std::min(all.find(',', start), all.size());
        const std::string name(all.substr(start, comma - start));
        // Letter case is ignored, as SQLite does with column names.
        const bool found = std::any_of(present.begin(), present.end(), [&name](const std::string& p) {
            return p.size() == name.size() && std::equal(p.begin(), p.end(), name.begin(), [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) ==
                              std::tolower(static_cast<unsigned char>(b));
                   });
        });
        if (!found)
            missing += (missing.empty() ? "" : ", ") + name;
        start = all.find_first_not_of(' ', comma + 1);
        if (start == std::string_view::npos)
            break;
    }
    // Nothing missing means that the SELECT in EnsureTable failed for some other reason.
    return missing.empty() ? "its columns cannot be read" : "missing: " + missing;
}

void CLocalDataBase::SetTableProblem(const std::string& table, const std::string& reason)
{
    // A table seen for the first time gets an empty entry, which differs from any reason, so its
    // first problem is logged.
    std::string& told = told_[table];
    if (told != reason)
        QEL_LOG(LOG_SEVERE,
                "CLocalDataBase: the local database %s is not used as it is: %s; the table is left as it is",
                path_.c_str(), reason.c_str());
    told = reason;
    tableProblem_ = {table, path_, reason};
}

int CLocalDataBase::OpenTable(const std::string& folder, int kind)
{
    // Open answers 0 for failure, while this method and EnsureTable answer 0 for success.
    if (Open(folder) == 0)
        return -1;
    switch (kind) {
        case kDownloadTaskTable:
            return EnsureTable(downloadTaskTable_, kDownloadTaskColumns, kDownloadTaskDefinition);
        // This kind needs both tables; the first one that fails decides the answer.
        case kRecordFileTable: {
            const int result = EnsureTable(recordFileTable_, kRecordFileColumns, kRecordFileDefinition);
            if (result != 0)
                return result;
            return EnsureTable(localFileTable_, kLocalFileColumns, kLocalFileDefinition);
        }
        default:
            return EnsureTable(localFileTable_, kLocalFileColumns, kLocalFileDefinition);
    }
}

int CLocalDataBase::QueryNextFileIndex(const std::string& folder, int kind)
{
    if (OpenTable(folder, kind) != 0)
        return -1;
    const std::string& table = kind == kDownloadTaskTable ? downloadTaskTable_ : localFileTable_;
    Statement statement;
    // The maximum of an empty table is NULL, and NULL + 1 is NULL again, which is told apart from
    // a number below: an empty table gives 1, a largest index of 41 gives 42.
    if (Prepare("SELECT MAX(nFileIndex) + 1 FROM " + table, &statement.s) != 0)
        return -1;
    int index = 0;
    const int rc = sqlite3_step(statement.s);
    if (rc == SQLITE_ROW) {
        if (sqlite3_column_type(statement.s, 0) == SQLITE_NULL) {
            index = 1;
        } else {
            // Read as 64 bits, because the largest index plus one may lie just above INT_MAX.
            const int64_t value = sqlite3_column_int64(statement.s, 0);
            // An index that does not fit the counter is no index.
            if (value < INT_MIN || value > INT_MAX)
                return -1;
            index = static_cast<int>(value);
        }
    } else if (rc != SQLITE_DONE) {
        return -1;
    }
    return statement.Finish() == SQLITE_OK ? index : -1;
}

int CLocalDataBase::GetNextFileIndex()
{
    const std::string folder = Folder();
    const int files = QueryNextFileIndex(folder, kLocalFileTable);
    const int tasks = QueryNextFileIndex(folder, kDownloadTaskTable);
    if (files < 0 || tasks < 0)
        return -1;
    // Local files and download tasks share one numbering, so the larger answer is free in both
    // tables: 8 from the files and 5 from the tasks give 8.
    return std::max(files, tasks);
}

int CLocalDataBase::InsertLocalFile(const LOCAL_FILE_INFO& info)
{
    const int open = OpenTable(Folder(), kLocalFileTable);
    // The code of OpenTable is passed on: -1 when the file cannot be opened, -2 when the table
    // cannot be created. A failed insert below is -2 as well.
    if (open != 0)
        return open;
    const std::string& t = localFileTable_;
    // MAX passes over NULL and is NULL for an empty table, so the first row gets NULL for nID, and
    // with no number to start from so does each row after it. No query may rely on nID to find a
    // row.
    const std::string sql = "INSERT INTO " + t + "(" + kLocalFileColumns + ") VALUES((SELECT MAX(nID) + 1 FROM " + t +
                            "), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    const int rc = Execute(sql, [&info](sqlite3_stmt* s) {
        // The order is that of kLocalFileColumns from strDepartMentID to strFileName. The 13 texts
        // take the parameters 2 to 14, between nType at 1 and nFileIndex at 15.
        const std::string* texts[] = {
            &info.strDepartMentID, &info.strDevID,    &info.strChnID,      &info.strEquipmentName, &info.strChannelName,
            &info.strStartTime,    &info.strEndTime,  &info.strFinishTime, &info.strLength,        &info.strCatchReason,
            &info.strRemark,       &info.strFilePath, &info.strFileName};
        if (!BindInt(s, 1, info.nType))
            return false;
        int index = 2;
        for (const std::string* text : texts) {
            if (!BindText(s, index++, *text))
                return false;
        }
        return BindInt(s, index, info.nFileIndex);
    });
    return rc == 0 ? 0 : -2;
}

int CLocalDataBase::CountLocalFiles(const std::string& filePath, const std::string& fileName)
{
    // Does not open the database, so -1 also means that nothing has opened it yet; 0 means that no
    // row matches.
    if (!opened_)
        return -1;
    Statement statement;
    if (Prepare("SELECT * FROM " + localFileTable_ + " WHERE strFilePath = ? and strFileName = ?", &statement.s) != 0)
        return -1;
    if (!BindText(statement.s, 1, filePath) || !BindText(statement.s, 2, fileName))
        return -1;
    int count = 0;
    int rc;
    while ((rc = sqlite3_step(statement.s)) == SQLITE_ROW)
        ++count;
    // The loop also ends on an error, and a count cut short that way must not pass for the full
    // one.
    if (rc != SQLITE_DONE || statement.Finish() != SQLITE_OK)
        return -1;
    return count;
}

int CLocalDataBase::DeleteLocalFile(const std::string& filePath, const std::string& fileName, bool openFirst)
{
    // With openFirst false the caller relies on an earlier operation having opened the database
    // and made sure of the table.
    if (openFirst && OpenTable(Folder(), kLocalFileTable) != 0)
        return -1;
    if (!opened_)
        return -1;
    // Without a file name every row with exactly this path goes; rows of folders below it stay.
    // Deleting nothing is a success and answers 0.
    if (fileName.empty()) {
        return Execute("DELETE FROM " + localFileTable_ + " WHERE strFilePath = ?",
                       [&](sqlite3_stmt* s) { return BindText(s, 1, filePath); });
    }
    return Execute("DELETE FROM " + localFileTable_ + " WHERE strFilePath = ? and strFileName = ?",
                   [&](sqlite3_stmt* s) { return BindText(s, 1, filePath) && BindText(s, 2, fileName); });
}

int CLocalDataBase::DeleteLocalFilesOfTask(int fileIndex)
{
    if (!opened_)
        return -1;
    // Takes every local file entry that carries the task's index, whereas DeleteLocalFileOfTask
    // narrows this down by name.
    return Execute("DELETE FROM " + localFileTable_ + " WHERE nFileIndex = ?",
                   [&](sqlite3_stmt* s) { return BindInt(s, 1, fileIndex); });
}

int CLocalDataBase::DeleteLocalFileOfTask(int fileIndex, const std::string& fileName)
{
    if (!opened_)
        return -1;
    return Execute("DELETE FROM " + localFileTable_ + " WHERE nFileIndex = ? AND strFileName = ?",
                   [&](sqlite3_stmt* s) { return BindInt(s, 1, fileIndex) && BindText(s, 2, fileName); });
}

int CLocalDataBase::QueryPictures(std::list<LOCAL_FILE_INFO>& out, time_t from, time_t to,
                                  const std::string& departmentId, const std::string& deviceId,
                                  const std::string& channelId, int mode)
{
    if (OpenTable(Folder(), kLocalFileTable) != 0)
        return -1;
    const char* column = ModeColumn(mode);
    // Checked before the SQL is put together, since a null column cannot be appended to a string.
    if (column == nullptr)
        return -1;
    Statement statement;
    const std::string sql =
        "SELECT nType, strEquipmentName, strChannelName, strStartTime, strEndTime, strLength, strCatchReason, "
        "strRemark, strFilePath FROM " +
        localFileTable_ + " WHERE nType = 1 and " + column + " = ? and strStartTime >= ? and strStartTime <= ?";
    if (Prepare(sql, &statement.s) != 0)
        return -1;
    // The bounds are turned into the stored text form and compared as text, both ends included.
    if (!BindText(statement.s, 1, ModeId(mode, departmentId, deviceId, channelId)) ||
        !BindText(statement.s, 2, LocalDbTimeText(from)) || !BindText(statement.s, 3, LocalDbTimeText(to)))
        return -1;
    int rc;
    while ((rc = sqlite3_step(statement.s)) == SQLITE_ROW) {
        // The fields not selected, such as the ids, the file name and the file index, keep the
        // defaults of a new LOCAL_FILE_INFO.
        LOCAL_FILE_INFO info;
        info.nType = static_cast<int32_t>(sqlite3_column_int64(statement.s, 0));
        info.strEquipmentName = ColumnText(statement.s, 1);
        info.strChannelName = ColumnText(statement.s, 2);
        info.strStartTime = ColumnText(statement.s, 3);
        info.strEndTime = ColumnText(statement.s, 4);
        info.strLength = ColumnText(statement.s, 5);
        info.strCatchReason = ColumnText(statement.s, 6);
        info.strRemark = ColumnText(statement.s, 7);
        info.strFilePath = ColumnText(statement.s, 8);
        out.push_back(std::move(info));
    }
    // Rows read before the error are already in out, so a caller should go by the answer and not
    // by the list.
    if (rc != SQLITE_DONE)
        return -1;
    return statement.Finish() == SQLITE_OK ? 0 : -1;
}

int CLocalDataBase::QueryLocalRecords(std::map<int32_t, std::unique_ptr<LOCAL_RECORD_ITEM>>& out, time_t from,
                                      time_t to, const std::string& departmentId, const std::string& deviceId,
                                      const std::string& channelId, int mode)
{
    if (OpenTable(Folder(), kLocalFileTable) != 0)
        return -1;
    const char* column = ModeColumn(mode);
    if (column == nullptr)
        return -1;
    Statement statement;
    const std::string sql =
        "SELECT strEquipmentName, strChannelName, strChnID, strStartTime, strEndTime, strFinishTime, strLength, "
        "strFilePath, strFileName, nFileIndex FROM " +
        localFileTable_ + " WHERE nType = 0 and " + column +
        " = ? and strStartTime >= ? and strStartTime <= ? order by strStartTime";
    if (Prepare(sql, &statement.s) != 0)
        return -1;
    if (!BindText(statement.s, 1, ModeId(mode, departmentId, deviceId, channelId)) ||
        !BindText(statement.s, 2, LocalDbTimeText(from)) || !BindText(statement.s, 3, LocalDbTimeText(to)))
        return -1;
    int rc;
    while ((rc = sqlite3_step(statement.s)) == SQLITE_ROW) {
        sqlite3_stmt* s = statement.s;
        auto item = std::make_unique<LOCAL_RECORD_ITEM>();
        // One byte less than the field keeps a terminating zero after the longest text.
        CopyField(item->szEquipmentName, ColumnText(s, 0), sizeof(item->szEquipmentName) - 1);
        CopyField(item->szChannelName, ColumnText(s, 1), sizeof(item->szChannelName) - 1);
        CopyField(item->szChnID, ColumnText(s, 2), sizeof(item->szChnID) - 1);
        CopyField(item->szFilePath, ColumnText(s, 7), sizeof(item->szFilePath) - 1);
        CopyField(item->szFileName, ColumnText(s, 8), sizeof(item->szFileName) - 1);

        // The view is used again below for an end time that is no date. It stays valid because
        // column 3 is not fetched again and the statement is not stepped before then.
        const std::string_view startText = ColumnText(s, 3);
        int numbers[5];
        time_t when = 0;
        ScanTimeNumbers(startText, numbers);
        // A start that is no valid date gives 0, as TimeFromNumbers clears the result first.
        TimeFromNumbers(numbers, 1970, &when);
        item->nStartTime = static_cast<uint32_t>(when);

        // An end time without a number ends the query; one that is no date takes the start's.
        if (ScanTimeNumbers(ColumnText(s, 4), numbers) < 1)
            return -1;
        // The end must lie in 2001 or later, a stricter limit than the 1970 of the start: an end
        // in 2000 is replaced by the start time.
        if (!TimeFromNumbers(numbers, 2001, &when)) {
            ScanTimeNumbers(startText, numbers);
            TimeFromNumbers(numbers, 1970, &when);
        }
        item->nEndTime = static_cast<uint32_t>(when);

        ScanTimeNumbers(ColumnText(s, 5), numbers);
        // The same variable serves all three times. An unreadable finish time becomes 0 and does
        // not keep the end time, because the call clears it first.
        TimeFromNumbers(numbers, 1970, &when);
        item->nFinishTime = static_cast<uint32_t>(when);

        item->nLength = DecimalValue(ColumnText(s, 6));
        // Numbers are read through their text, so one stored as text or with a unit after it works
        // as well; without a number the result is 0.
        item->nFileIndex = DecimalValue(ColumnText(s, 9));

        // The next key after the largest, so that no item of a map with gaps is replaced.
        int32_t key = 0;
        if (!out.empty()) {
            // One more than the largest int32_t would overflow, so the query fails instead. With
            // keys 0 and 3 in the map, the next key is 4.
            if (out.rbegin()->first == INT32_MAX)
                return -1;
            key = out.rbegin()->first + 1;
        }
        out.emplace(key, std::move(item));
    }
    if (rc != SQLITE_DONE)
        return -1;
    return statement.Finish() == SQLITE_OK ? 0 : -1;
}

int CLocalDataBase::InsertDownloadTask(const DOWNLOAD_TASK_INFO& info)
{
    const int open = OpenTable(Folder(), kDownloadTaskTable);
    if (open != 0)
        return open;
    const std::string& t = downloadTaskTable_;
    const std::string sql = "INSERT INTO " + t + "(" + kDownloadTaskColumns + ") VALUES((SELECT MAX(nID) + 1 FROM " +
                            t + "), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    const int rc = Execute(sql, [&info](sqlite3_stmt* s) {
        // The 16 values follow kDownloadTaskColumns after nID. The chain stops at the first value
        // that cannot be bound, and Execute then drops the statement without writing a row.
        return BindInt(s, 1, info.nFileIndex) && BindText(s, 2, FieldText(info.szCameraId)) &&
               BindInt(s, 3, info.nStartTime) && BindInt(s, 4, info.nEndTime) && BindInt(s, 5, info.nDownloadNum) &&
               BindInt(s, 6, info.nDownloadType) && BindText(s, 7, FieldText(info.szFilePath)) &&
               BindText(s, 8, FieldText(info.szFileName)) && BindText(s, 9, FieldText(info.szTempFileName)) &&
               BindInt(s, 10, info.nFileLength) && BindInt(s, 11, info.nProgress) && BindInt(s, 12, info.nIPC) &&
               BindInt(s, 13, info.nDevVisit) && BindInt(s, 14, info.nSource) &&
               BindText(s, 15, FieldText(info.szFileNameExt)) && BindInt(s, 16, info.nCurrentIndex);
    });
    return rc == 0 ? 0 : -2;
}

int CLocalDataBase::UpdateDownloadTask(int fileIndex, const std::string& tempFileName, int progress, int currentIndex,
                                       int downloadNum)
{
    if (!opened_)
        return -1;
    // The parameters are numbered in the order of the SET list, with the file index last. An index
    // without a row changes nothing and still answers 0.
    return Execute(
        "UPDATE  " + downloadTaskTable_ +
            " Set szTempFileName = ?, nProgress = ?, nCurrentIndex = ?, nDownloadNum = ? where nFileIndex = ?",
        [&](sqlite3_stmt* s) {
            return BindText(s, 1, tempFileName) && BindInt(s, 2, progress) && BindInt(s, 3, currentIndex) &&
                   BindInt(s, 4, downloadNum) && BindInt(s, 5, fileIndex);
        });
}

int CLocalDataBase::DeleteDownloadTask(int fileIndex)
{
    if (!opened_)
        return -1;
    // The tables have no foreign key, so the task's row and its record file rows are deleted one
    // after the other by the same index. The second delete runs whatever the first one answered.
    auto bind = [fileIndex](sqlite3_stmt* s) { return BindInt(s, 1, fileIndex); };
    Execute("DELETE FROM " + downloadTaskTable_ + " WHERE nFileIndex = ?", bind);
    return Execute("DELETE FROM " + recordFileTable_ + " WHERE nFileIndex = ?", bind);
}

int CLocalDataBase::LoadDownloadTasks(std::list<DOWNLOAD_TASK_INFO>& out)
{
    if (OpenTable(Folder(), kDownloadTaskTable) != 0)
        return -1;
    Statement statement;
    // The columns are taken by position, so this relies on the table having been created in the
    // order of kDownloadTaskColumns. Naming them would make the load fail on a table that lacks
    // one.
    if (Prepare("SELECT * FROM " + downloadTaskTable_, &statement.s) != 0)
        return -1;
    int rc;
    while ((rc = sqlite3_step(statement.s)) == SQLITE_ROW) {
        sqlite3_stmt* s = statement.s;
        const int columns = sqlite3_column_count(s);
        // A table made by someone else may have fewer columns: the missing ones stay cleared.
        auto integer = [&](int column) { return column < columns ? sqlite3_column_int(s, column) : 0; };
        auto text = [&](int column) { return column < columns ? ColumnText(s, column) : std::string_view(); };
        DOWNLOAD_TASK_INFO info;
        // 2 is what a task gets when its table has no nSource column; a table that has one
        // overwrites it below.
        info.nSource = 2;
        if (columns > 1)
            info.nFileIndex = static_cast<int32_t>(sqlite3_column_int64(s, 1));
        CopyField(info.szCameraId, text(2), sizeof(info.szCameraId) - 1);
        info.nStartTime = integer(3);
        info.nEndTime = integer(4);
        info.nDownloadNum = integer(5);
        info.nDownloadType = integer(6);
        CopyField(info.szFilePath, text(7), sizeof(info.szFilePath) - 1);
        CopyField(info.szFileName, text(8), sizeof(info.szFileName) - 1);
        CopyField(info.szTempFileName, text(9), sizeof(info.szTempFileName) - 1);
        info.nFileLength = integer(10);
        info.nProgress = integer(11);
        info.nIPC = integer(12);
        info.nDevVisit = integer(13);
        if (columns > 14)
            info.nSource = integer(14);
        CopyField(info.szFileNameExt, text(15), sizeof(info.szFileNameExt) - 1);
        info.nCurrentIndex = integer(16);
        out.push_back(info);
    }
    if (rc != SQLITE_DONE)
        return -1;
    return statement.Finish() == SQLITE_OK ? 0 : -1;
}

int CLocalDataBase::InsertRecordFileInfo(const RECORD_FILE_INFO& info, int fileIndex)
{
    const int open = OpenTable(Folder(), kRecordFileTable);
    if (open != 0)
        return open;
    const std::string& t = recordFileTable_;
    const std::string sql = "INSERT INTO " + t + "(" + kRecordFileColumns + ") VALUES((SELECT MAX(nID) + 1 FROM " + t +
                            "), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    const int rc = Execute(sql, [&](sqlite3_stmt* s) {
        // The 14 values follow kRecordFileColumns after nID. The file index is not part of the
        // record file and comes from the caller as the last value.
        return BindInt(s, 1, info.source) && BindInt(s, 2, info.recordType) &&
               BindText(s, 3, FieldText(info.reserved)) && BindInt(s, 4, info.startTime) &&
               BindInt(s, 5, info.endTime) && BindText(s, 6, FieldText(info.name)) && BindInt(s, 7, info.length) &&
               BindInt(s, 8, info.planId) && BindInt(s, 9, info.ssId) && BindText(s, 10, FieldText(info.diskID)) &&
               BindInt(s, 11, info.fileHandle) && BindText(s, 12, FieldText(info.devId)) &&
               BindInt(s, 13, info.channelNo) && BindInt(s, 14, fileIndex);
    });
    return rc == 0 ? 0 : -2;
}

int CLocalDataBase::LoadRecordFileInfos(std::vector<RECORD_FILE_INFO>& out, int fileIndex)
{
    if (OpenTable(Folder(), kRecordFileTable) != 0)
        return -1;
    Statement statement;
    // nID is NULL in every row: the rowid keeps the order of insertion.
    if (Prepare("SELECT * FROM " + recordFileTable_ + " where nFileIndex = ? order by nID, rowid", &statement.s) != 0)
        return -1;
    if (!BindInt(statement.s, 1, fileIndex))
        return -1;
    int rc;
    while ((rc = sqlite3_step(statement.s)) == SQLITE_ROW) {
        sqlite3_stmt* s = statement.s;
        // Handled as in LoadDownloadTasks: a column the table does not have gives 0 or an empty
        // text.
        const int columns = sqlite3_column_count(s);
        auto integer = [&](int column) { return column < columns ? sqlite3_column_int(s, column) : 0; };
        auto text = [&](int column) { return column < columns ? ColumnText(s, column) : std::string_view(); };
        RECORD_FILE_INFO info;
        // The column is wider than the field, so just the low 8 bits are kept.
        info.source = static_cast<uint8_t>(integer(1));
        info.recordType = static_cast<uint8_t>(integer(2));
        // The full width is allowed here, as in the three other texts, because
        // InsertRecordFileInfo writes these fields without needing a zero at the end. A full field
        // comes back byte for byte, but it is not a terminated string.
        CopyField(info.reserved, text(3), sizeof(info.reserved));
        info.startTime = integer(4);
        info.endTime = integer(5);
        CopyField(info.name, text(6), sizeof(info.name));
        info.length = integer(7);
        info.planId = integer(8);
        info.ssId = integer(9);
        CopyField(info.diskID, text(10), sizeof(info.diskID));
        info.fileHandle = integer(11);
        CopyField(info.devId, text(12), sizeof(info.devId));
        info.channelNo = integer(13);
        out.push_back(info);
    }
    if (rc != SQLITE_DONE)
        return -1;
    return statement.Finish() == SQLITE_OK ? 0 : -1;
}
