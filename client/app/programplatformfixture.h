// What the tests that run the whole program against the simulated platform share: the program's
// settings for the run and the platform started for it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tools/tests/childprocess.h"

namespace qel::app::testing {

// The program's settings file in home for a run: English, the default interface set, the debug
// lines and a login step of 8 s, then more (further sections and keys).
inline void WriteProgramSettings(const std::string& home, const std::string& more = {})
{
    std::ofstream(home + "/Qel_Config.ini") << "[Interface]\nLanguage=English\nSolution=Default\n[Function]\n"
                                               "DebugString=1\n[TimeOutSet]\nLogin_Process=8000\n"
                                            << more;
}

// Starts the simulated platform (program) as a child process for the user "admin" with password
// and the site's options, its CMS on port of 127.0.0.1 (0: a free one). The port its CMS listens
// on within waitMs; 0 when it did not start or listen.
inline int StartProgramPlatform(ChildProcess& sim, const std::string& program, const std::string& password,
                                const std::vector<std::string>& site, int32_t waitMs, int port = 0)
{
    std::vector<std::string> args{"--port", std::to_string(port), "--user", "admin"};
    args.insert(args.end(), site.begin(), site.end());
    std::string line;
    if (!sim.Start(program, args, {"QEL_SIM_PASSWORD=" + password}) ||
        !sim.WaitForText("CMS listening on 127.0.0.1:", waitMs, &line))
        return 0;
    return std::stoi(line.substr(line.find("127.0.0.1:") + 10));
}

}  // namespace qel::app::testing
