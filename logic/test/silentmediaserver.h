// Test helper: a media server on 127.0.0.1 that accepts RTSP connections, reads every request and
// never answers, as a hung server does. It counts the requests it got by method. With answerSetup
// it answers SETUP (its own port as the server's RTP port pair, where it accepts and stays silent
// too) and leaves PLAY unanswered.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/test/loopback_socket.h"

// One thread runs Serve and owns the accepted connections; callers share only requests_, under
// lock_, and the stop flag with it. port_ is set before that thread starts, so both sides read it
// without the lock.
class SilentMediaServer {
public:
    explicit SilentMediaServer(bool answerSetup = false) : answerSetup_(answerSetup)
    {
        listen_ = ListeningLoopbackSocket(8, &port_);
        // Started in the body rather than the initializer list, because Serve uses lock_ and
        // requests_, which are declared after thread_ and must exist first.
        thread_ = std::thread([this] { Serve(); });
    }
    ~SilentMediaServer()
    {
        // The join has to come before the close, since Serve polls and accepts on listen_ until it
        // sees stop_. An idle poll ends after 20 ms, so the wait is short.
        stop_ = true;
        thread_.join();
        if (listen_ >= 0) {
            ::close(listen_);
        }
    }
    SilentMediaServer(const SilentMediaServer&) = delete;
    SilentMediaServer& operator=(const SilentMediaServer&) = delete;

    int32_t port() const { return port_; }
    // How many requests starting with method ("SETUP", "PLAY") arrived.
    size_t Count(const std::string& method)
    {
        std::lock_guard<std::mutex> guard(lock_);
        size_t n = 0;
        for (const std::string& r : requests_) {
            // rfind at position 0 tests the prefix only. The added space keeps a method from
            // matching a longer one that starts alike.
            n += r.rfind(method + " ", 0) == 0 ? 1 : 0;
        }
        return n;
    }

private:
    void Serve()
    {
        std::vector<int> connections;
        std::vector<std::string> pending;
        while (!stop_) {
            std::vector<pollfd> fds;
            // index[k] is the connection behind fds[k + 1], because fds[0] is the listening socket
            // and closed connections are skipped. With connections {5, -1, 7}, index is {0, 2}.
            std::vector<size_t> index;
            fds.push_back(pollfd{listen_, POLLIN, 0});
            for (size_t i = 0; i < connections.size(); ++i) {
                if (connections[i] >= 0) {
                    fds.push_back(pollfd{connections[i], POLLIN, 0});
                    index.push_back(i);
                }
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) {
                continue;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                const int c = ::accept(listen_, nullptr, nullptr);
                if (c >= 0) {
                    connections.push_back(c);
                    pending.emplace_back();
                }
            }
            // A connection accepted just above is not in fds yet and is first polled in the next
            // round.
            for (size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents == 0) {
                    continue;
                }
                char buf[4096];
                const ssize_t n = ::recv(fds[i].fd, buf, sizeof(buf), 0);
                if (n <= 0) {
                    ::close(fds[i].fd);
                    // The slot is kept as -1 instead of erased, so the positions in index and
                    // pending still match.
                    connections[index[i - 1]] = -1;
                    continue;
                }
                std::string& in = pending[index[i - 1]];
                in.append(buf, static_cast<size_t>(n));
                size_t end;
                // A request ends at the blank line. TCP may deliver it in pieces or several at
                // once, so an unfinished tail stays in pending until more bytes arrive.
                while ((end = in.find("\r\n\r\n")) != std::string::npos) {
                    const std::string request = in.substr(0, end + 4);
                    in.erase(0, end + 4);
                    {
                        std::lock_guard<std::mutex> guard(lock_);
                        requests_.push_back(request);
                    }
                    const size_t cseq = request.find("CSeq: ");
                    if (answerSetup_ && request.rfind("SETUP ", 0) == 0 && cseq != std::string::npos) {
                        // Adding 6 skips "CSeq: "; for "CSeq: 3" the length works out as 1 and
                        // number is "3".
                        const std::string number = request.substr(cseq + 6, request.find("\r\n", cseq) - cseq - 6);
                        const std::string reply =
                            "RTSP/1.0 200 OK\r\nCSeq: " + number +
                            "\r\nSession: 77\r\nTransport: RTP/AVP/QKTP;unicast;server_port=" + std::to_string(port_) +
                            "-" + std::to_string(port_ + 1) + "\r\n\r\n";
                        ::send(fds[i].fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                    }
                }
            }
        }
        for (int c : connections) {
            if (c >= 0) {
                ::close(c);
            }
        }
    }

    const bool answerSetup_;
    int listen_ = -1;
    int32_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> requests_;
};
