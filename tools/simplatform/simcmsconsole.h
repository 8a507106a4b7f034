// CSimCmsConsole: the simulated CMS's control lines (see CSimCms::Control): the faults it injects,
// the modes of its sockets, the tags and alarms it generates and the requests of its own it sends
// every client. It works on the CMS's state; runs on the CMS's thread between polls.
#pragma once

#include <sstream>
#include <string>

class CSimCms;

class CSimCmsConsole {
public:
    explicit CSimCmsConsole(CSimCms& cms) : cms_(cms) {}

    // A control line; false for a line it does not know.
    bool Control(const std::string& line);

private:
    // "tag-fill" and "alarm-fill".
    bool StoreControl(const std::string& verb, std::istringstream& words);
    // "notify", "system-alarm", "tag-types" and "sync-time".
    bool PushControl(const std::string& verb, std::istringstream& words);

    CSimCms& cms_;
};
