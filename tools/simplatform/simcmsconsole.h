// CSimCmsConsole: the simulated CMS's control lines (see CSimCms::Control): the faults it injects,
// the modes of its sockets, the tags and alarms it generates and the requests of its own it sends
// every client. It changes the CMS's connections through ISimCmsWire and its directory through
// the answers' calls; runs on the CMS's thread between polls.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class CSimCmsAnswers;
class CSimDecoders;
class RUDMessageRequest;

// What the console is handed of the CMS's side of the connections.
class ISimCmsWire {
public:
    virtual ~ISimCmsWire() = default;
    // The CMS's address (its own requests name it).
    virtual const std::string& Address() const = 0;
    virtual CSimDecoders& Decoders() = 0;
    virtual void CloseConnections() = 0;
    // Answers of op refused with status, count times (-1: every one); status 0 takes it back.
    virtual void SetFault(const std::string& op, int32_t status, int32_t count) = 0;
    // Requests of op left unanswered, or answered again.
    virtual void SetSilent(const std::string& op, bool silent) = 0;
    // The next answer of op cut short: half of it written, then its connection closed.
    virtual void SetCut(const std::string& op) = 0;
    // What is sent cut into pieces of bytes each (0: whole), or merged until the end of a poll.
    virtual void SetSplit(int32_t bytes) = 0;
    virtual void SetMerge(bool on) = 0;
    virtual void SetUdpEcho(bool on) = 0;
    virtual void PushToClients(RUDMessageRequest* request) = 0;
    // The tag types sent after each login, sent to every client now too.
    virtual void SetTagTypes(std::vector<std::pair<int32_t, std::string>> types) = 0;
};

class CSimCmsConsole {
public:
    CSimCmsConsole(ISimCmsWire& wire, CSimCmsAnswers& directory) : wire_(wire), directory_(directory) {}

    // A control line; false for a line it does not know.
    bool Control(const std::string& line);

private:
    // "tag-fill" and "alarm-fill".
    bool StoreControl(const std::string& verb, std::istringstream& words);
    // "notify", "system-alarm", "tag-types" and "sync-time".
    bool PushControl(const std::string& verb, std::istringstream& words);

    ISimCmsWire& wire_;
    CSimCmsAnswers& directory_;
};
