// The program's logic modules, one per server key, and the key in use (0). Made on the UI thread;
// a module lives until its owner goes, which stops it first (before the stores it fills).
#pragma once

#include <map>
#include <memory>

class CLogicMdl;

class CLogicModules {
public:
    CLogicModules();
    ~CLogicModules();
    CLogicModules(const CLogicModules&) = delete;
    CLogicModules& operator=(const CLogicModules&) = delete;

    // The logic module of a server key: made when the key has none (returned); none when it has.
    CLogicMdl* AddLogicModule(int serverKey);
    // The module of the current server key; none when that key has no module.
    CLogicMdl* GetCurrentLogicMdl();

private:
    std::map<int, std::unique_ptr<CLogicMdl>> modules_;
    int currentServerKey_ = 0;
};
