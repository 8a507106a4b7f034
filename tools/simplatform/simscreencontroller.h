// A simulated video-wall screen controller: on one loopback port it serves a small HTML page to
// any "GET" and takes JSON-RPC calls as "POST /RPC2" ("ScreenController.PowerOnAll" and
// "PowerOffAll"), printing each call as "sim-screen: NAME METHOD" and answering {"result": true}.
// Faults, by control line: the next answers carry an "error" member, come never, end in a closed
// connection, are malformed JSON or promise a huge Content-length.
//
// Threads: one ("sim-screen") accepts and serves the connections one after another; Control()
// from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CSimScreenController {
public:
    CSimScreenController(std::string name, std::string address = "127.0.0.1");
    ~CSimScreenController();
    CSimScreenController(const CSimScreenController&) = delete;
    CSimScreenController& operator=(const CSimScreenController&) = delete;

    // Listens on a free port and starts the thread; 0, or -1 with *error.
    int32_t Start(std::string* error);
    void Stop();
    int32_t Port() const { return port_; }
    const std::string& Name() const { return name_; }

    // "screen-fault NAME none|error|silent|close|malformed|huge"; false for another line or name.
    bool Control(const std::string& line);

private:
    void Loop();
    void Serve(int fd);

    std::string name_;
    std::string address_;
    int listener_ = -1;
    int32_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::string fault_ = "none";
};
