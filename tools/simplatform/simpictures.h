// The simulated picture server: HTTP/1.1 "GET" of map pictures on one loopback port. The file
// name is the last segment of the request target's path (percent-decoded); it is served from the
// picture folder when one is set, else a floor plan with the file name burnt in is generated, so
// a picture proves which file was fetched. Answers are framed by "Content-Length" unless a control
// line asks for the connection's close or chunked coding.
//
// Threads: one ("sim-pictures") accepts, and one per connection serves it; Control() and the
// request log may be used from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SimPicturesConfig {
    std::string address = "127.0.0.1";
    int32_t port = 0;        // 0: a free port
    std::string pictureDir;  // empty: generated pictures
};

class CSimPictures {
public:
    explicit CSimPictures(SimPicturesConfig config);
    ~CSimPictures();
    CSimPictures(const CSimPictures&) = delete;
    CSimPictures& operator=(const CSimPictures&) = delete;

    // Listens and starts the thread; 0, or -1 with *error.
    int32_t Start(std::string* error);
    void Stop();
    int32_t Port() const { return port_; }

    // Control lines, false for one it does not know:
    //   "picture-status CODE [COUNT]"  the next COUNT (default 1, -1 every) requests get CODE
    //   "picture-silent on|off"        requests are read and never answered
    //   "picture-framing length|close|chunked"  how bodies are framed
    //   "picture-pieces N"             answers are written in pieces of N bytes (0: whole)
    //   "picture-require-host on|off"  a request without "Host" gets 400
    bool Control(const std::string& line);

    // The requests received, raw (up to and including their empty line), in order.
    std::vector<std::string> RequestLog();

private:
    void AcceptLoop();
    void Serve(int fd);
    // The whole answer to one request.
    std::string Answer(const std::string& request);

    SimPicturesConfig config_;
    int listener_ = -1;
    int32_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;
    std::mutex lock_;  // guards everything below
    std::vector<std::thread> connections_;
    std::vector<int> openFds_;
    std::vector<std::string> requests_;
    int32_t statusCode_ = 0;
    int32_t statusCount_ = 0;
    bool silent_ = false;
    std::string framing_ = "length";
    size_t pieceSize_ = 0;
    bool requireHost_ = false;
};
