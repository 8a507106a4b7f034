// The web launcher control's checks of what a page gives it (server, port, user, password, start
// options, the auto-login flag): whatever they accept must give an argument array whose joined
// form the client reads back as the same switches, and a password line the client reads back as
// the same password. Fields are separated by the byte 0x1F: host, port, user, password, options,
// flag (the numbers as decimal text).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text/cmdswitches.h"
#include "weblauncher/qelwebactivexargs.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

int32_t Number(const std::string& text)
{
    return static_cast<int32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::vector<std::string> fields(1);
    for (size_t k = 0; k < size; ++k) {
        if (data[k] == 0x1F)
            fields.emplace_back();
        else
            fields.back() += static_cast<char>(data[k]);
    }
    fields.resize(6);
    const std::string& host = fields[0];
    const int32_t port = Number(fields[1]);
    const std::string& user = fields[2];
    const std::string& password = fields[3];
    const std::string& options = fields[4];
    const int32_t flag = Number(fields[5]);

    qel::weblauncher::UpdaterCommand command;
    if (!qel::weblauncher::BuildUpdaterCommand(host, port, user, password, options, flag, &command, nullptr))
        return 0;

    std::string line;
    for (const std::string& arg : command.args)
        line += (line.empty() ? "" : " ") + arg;
    Check(qel::SwitchValue(line, "-i") == host);
    Check(qel::SwitchValue(line, "-p") == std::to_string(port));
    Check(qel::SwitchValue(line, "-u") == user);
    Check(qel::HasSwitchWord(line, "-wstdin"));
    Check(!qel::HasSwitchWord(line, "-w"));
    Check((line.find("-autologin") != std::string::npos) == (flag == 1));
    Check(line.find("-nocheck") == std::string::npos);
    // Each start option given reads back with its value; one not given reads as absent.
    for (const char* option : {"-op", "-cam", "-devid", "-devname"}) {
        std::string given;
        for (size_t k = 0; k + 1 < command.args.size(); ++k)
            if (command.args[k] == option)
                given = command.args[k + 1];
        Check(qel::SwitchValue(line, option) == given);
    }
    bool hide = false;
    for (const std::string& arg : command.args)
        hide = hide || arg == "-hide";
    Check((line.find("-hide") != std::string::npos) == hide);

    // The password line as the client reads it from its standard input.
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    const ssize_t written = write(fds[1], command.input.data(), command.input.size());
    close(fds[1]);
    Check(written == static_cast<ssize_t>(command.input.size()));
    std::string read;
    Check(qel::ReadInputLine(fds[0], 255, 10000, &read) == qel::InputLine::kRead);
    Check(read == password);
    close(fds[0]);
    return 0;
}
