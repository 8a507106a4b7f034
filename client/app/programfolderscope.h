// A test's own program folder for the program's shell, in a test program whose other tests share
// one folder: while the scope lasts QEL_HOME names the test's folder; at its end QEL_HOME, the
// program's language, the toolkit's skin and the configuration's time-outs (with the CMS session's
// log-in time-out taken from them) are back as they were,
// so that the tests run after it find their folder (and the local database in it) again.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/initlanguage.h"
#include "logic/cms/cmssettings.h"
#include "ui/toolkit/toolkitskin.h"

namespace qel::app::testing {

class ProgramFolderScope {
public:
    // folder: the test's program folder (QEL_HOME while the scope lasts).
    explicit ProgramFolderScope(const std::string& folder)
        : root_(CInitLanguage::GetInstance()->GetRootPath()),
          timeOuts_(CClientConfig::GetInstance()->TimeOuts()),
          loginTimeoutMs_(GetCmsSettings().loginProcessTimeoutMs.load())
    {
        if (const char* home = std::getenv("QEL_HOME"))
            home_ = home;
        setenv("QEL_HOME", folder.c_str(), 1);
    }
    ~ProgramFolderScope()
    {
        if (home_)
            setenv("QEL_HOME", home_->c_str(), 1);
        else
            unsetenv("QEL_HOME");
        CClientConfig::GetInstance()->TimeOuts() = timeOuts_;
        GetCmsSettings().loginProcessTimeoutMs.store(loginTimeoutMs_);
        if (root_.empty()) {
            CInitLanguage::ReleaseInstance();
            return;
        }
        SelectProgramLanguage(root_);
        qel::toolkit::LoadToolkitSkin(root_, CInitLanguage::GetInstance()->GetInterfacePath());
    }
    ProgramFolderScope(const ProgramFolderScope&) = delete;
    ProgramFolderScope& operator=(const ProgramFolderScope&) = delete;

private:
    std::optional<std::string> home_;
    std::string root_;  // the language's program folder before; empty: none was chosen
    std::array<int, TO_Count> timeOuts_;
    int32_t loginTimeoutMs_;
};

}  // namespace qel::app::testing
