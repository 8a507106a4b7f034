// Downloads one map picture into one local file with one HTTP GET and waits for the end. A fresh
// object per picture: each gets its own connection and worker thread.
//
// Threads: Download blocks the calling (control) thread; the callbacks run on the processor's
// worker thread and hand the result over through the done event.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "base/utils/ov_event.h"
#include "mapctrl/httpfileprocessor.h"

class CPicFileDownload : public IHTTPFileListener {
public:
    static constexpr uint32_t kDefaultWaitMs = 15000;
    // The largest picture taken: the picture decoder refuses larger ones anyway, and a server that
    // announces or sends more fills no disk with what can't be a map picture.
    static constexpr int64_t kDefaultMaxBytes = int64_t{256} << 20;

    CPicFileDownload();
    ~CPicFileDownload() override;
    CPicFileDownload(const CPicFileDownload&) = delete;
    CPicFileDownload& operator=(const CPicFileDownload&) = delete;

    // 0 downloaded (a non-empty body of a 2xx answer); -1 the file cannot be created, an error
    // status, the connection closed early, an empty body or a body (announced or received) over
    // the size bound; -2 the request could not be started
    // (bad or overlong URL, no connection); -3 no answer within the wait. Every failure leaves
    // no file at path.
    int Download(const char* path, const char* url);
    // Tests shorten the wait for an answer.
    void SetWaitTimeout(uint32_t milliseconds) { waitMs_ = milliseconds; }
    // Tests lower the size bound.
    void SetMaxBytes(int64_t bytes) { maxBytes_ = bytes; }

    int onData(int listenerId, int sequence, const char* data, int length, int64_t contentLength) override;
    int onComplete(int listenerId, int sequence) override;
    int onError(int listenerId, int sequence, int code) override;

private:
    // Closes the file and, unless kept, deletes it; records the result and signals. Lock held.
    void Finish(int result);

    std::mutex lock_;  // guards file_, written_, done_, result_
    FILE* file_ = nullptr;
    std::string path_;
    long long written_ = 0;
    bool done_ = true;
    int result_ = -1;
    OV_Event doneEvent_;
    uint32_t waitMs_ = kDefaultWaitMs;
    int64_t maxBytes_ = kDefaultMaxBytes;
    std::unique_ptr<HTTPFileProcessor> processor_;
};
