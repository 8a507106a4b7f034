#include "client/shell/userdatabase.h"

#include <utility>

#include "client/shell/initlanguage.h"
#include "platform/win/programfolder.h"

namespace {

// The program folder the local database lives in.
std::string DataBaseFolder()
{
    const std::string& root = CInitLanguage::GetInstance()->GetRootPath();
    return root.empty() ? qel::ProgramFolder() : root;
}

}  // namespace

CUserDataBase::CUserDataBase(std::function<Login()> login)
{
    // The database opens in the program folder, named after the login's server and user.
    dataBase_.SetLoginSource([login = std::move(login)] {
        CLocalDataBase::LoginPlace place;
        place.folder = DataBaseFolder();
        if (login) {
            Login now = login();
            place.serverAddress = std::move(now.serverAddress);
            place.userId = now.userId;
        }
        return place;
    });
}

int CUserDataBase::LoadFileIndex()
{
    fileIndexId_ = dataBase_.GetNextFileIndex();
    // The user's record file table is made with the other two, so that all three are there from
    // the start.
    if (fileIndexId_ >= 0)
        dataBase_.OpenTable(DataBaseFolder(), kRecordFileTable);
    return fileIndexId_;
}
