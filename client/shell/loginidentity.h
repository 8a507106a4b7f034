// Who is logged in where: the user name and server address of the last login attempt, and the
// user's id from the answer to the CMS login (0 before). Set by the login dialog; UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

class CLoginIdentity {
public:
    const std::string& UserName() const { return userName_; }
    void SetUserName(std::string value) { userName_ = std::move(value); }
    const std::string& ServerAddress() const { return serverAddress_; }
    void SetServerAddress(std::string value) { serverAddress_ = std::move(value); }
    int32_t UserId() const { return userId_; }
    void SetUserId(int32_t value) { userId_ = value; }

private:
    std::string userName_;
    std::string serverAddress_;
    int32_t userId_ = 0;
};
