// The local database of the login's server and user (in the program folder; client/localdb) and
// the next download task's file index, read from it once the login has succeeded. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/localdb/localdatabase.h"

class CUserDataBase {
public:
    // The server address and user id of the login, asked for when the database opens.
    struct Login {
        std::string serverAddress;
        int32_t userId = 0;
    };
    // login: none, no server address and user 0.
    explicit CUserDataBase(std::function<Login()> login = {});
    CUserDataBase(const CUserDataBase&) = delete;
    CUserDataBase& operator=(const CUserDataBase&) = delete;

    CLocalDataBase& DataBase() { return dataBase_; }
    // Opens the local database, keeps its next file index as the file index counter and returns
    // it; the database's negative answer unchanged when it fails.
    int LoadFileIndex();
    // The next download task's file index (LoadFileIndex).
    int FileIndexId() const { return fileIndexId_; }
    // The next download task's file index, counted up; a task that is not made gives it back.
    int TakeFileIndex() { return fileIndexId_++; }
    void ReturnFileIndex() { --fileIndexId_; }

private:
    CLocalDataBase dataBase_;
    int fileIndexId_ = -1;
};
