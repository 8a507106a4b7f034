// Test helper: a logic module built the way the facade builds it, with the facade's calls and the
// module itself in reach (the facade does not hand it out).
#pragma once

#include <cstdint>

#include "logic/core/logicmdlimp.h"
#include "logic/core/processorfactory.h"

class LogicUnderTest {
public:
    // installProcessors: false leaves every slot empty for the test's own processors.
    explicit LogicUnderTest(int32_t serverKey, bool installProcessors = true) : imp_(serverKey)
    {
        if (installProcessors) {
            InstallModuleProcessors(imp_);
        }
    }
    ~LogicUnderTest() { imp_.Stop(); }
    LogicUnderTest(const LogicUnderTest&) = delete;
    LogicUnderTest& operator=(const LogicUnderTest&) = delete;

    int32_t SetCallback(LogicCallback callback, int32_t userValue) { return imp_.SetCallback(callback, userValue); }
    int32_t Start() { return imp_.Start(); }
    int32_t Stop() { return imp_.Stop(); }
    int32_t PostRequest(const LOGIC_COMMAND& command) { return imp_.PutMessage(MakeUiMessage(command)); }
    CDataCenter* GetDataCenter() { return imp_.GetDataCenter(); }
    CLogicMdlImp* Imp() { return &imp_; }

private:
    CLogicMdlImp imp_;
};
