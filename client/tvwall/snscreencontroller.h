// CSNScreenController: switches all screens of a video-wall screen controller on or off with one
// JSON-RPC call ("ScreenController.PowerOnAll" / "PowerOffAll", no parameters) over the base
// library's client. Made, connected, called once and destroyed per command. Also the reading of a
// controller's "ip" text: only host[:port] or an http URL is taken, anything with blanks or control
// characters is refused. Threads: the caller's (the UI thread); a call blocks until the reply, a
// failure or the client's time-out.
#pragma once

#include <memory>
#include <string>

namespace JsonRpc {
class JsonRpcClient;
}

// What a controller's "ip" text names: the host and port of its JSON-RPC service and the URL of
// its web page.
struct ScreenControllerAddress {
    std::string host;
    int port = 80;
    std::string url;
};

// host[:port] (port 1-65535, 80 when none; the page is "http://host:port/") or "http://host[:port]
// [/path]" (the page is the text itself). False, with a log line, for anything else: an empty
// text, blanks, CR, LF or other control characters, a bad port, another scheme.
bool ParseScreenControllerAddress(const std::string& text, ScreenControllerAddress* out);

// One switch of the controller named by its "ip" text: on 1 calls PowerOnAll, else PowerOffAll.
// True when the success message is due: a reply without fault whose result is nonzero. A refused
// address makes no call. timeoutSeconds below 0 keeps the client's own limit.
bool SwitchAllScreens(const std::string& ipText, int on, double timeoutSeconds = -1);

class CSNScreenController {
public:
    CSNScreenController(std::string host, int port);
    virtual ~CSNScreenController();
    CSNScreenController(const CSNScreenController&) = delete;
    CSNScreenController& operator=(const CSNScreenController&) = delete;

    // Makes the JSON-RPC client for host and port on the path "/RPC2" (no connection yet). 1.
    int Connect();
    // The call's result as an integer; -1 without a client.
    int PowerOnAll();
    int PowerOffAll();
    // One call without parameters: the result (or, for a fault, the error value) as an integer:
    // true 1, false 0, a number its integer part (clamped to the int range), anything else 0;
    // 0 when the call failed or the reply carried no result.
    int Call(const char* method);
    // Whether the last call's reply was a fault (an "error" member that is not null).
    bool LastCallFaulted() const { return fault_; }
    // How long a call waits for the reply (the client's 10 s unless set).
    void SetTimeout(double seconds) { timeout_ = seconds; }

private:
    std::string host_;
    int port_;
    double timeout_ = -2;  // unset: the client's default
    bool fault_ = false;
    std::unique_ptr<JsonRpc::JsonRpcClient> client_;
};
