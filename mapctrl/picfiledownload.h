// Downloads one map picture into one local file with one HTTP GET and waits for the end. A fresh
// object per picture: each gets its own connection and worker thread. The body is written under a
// temporary name beside the local file and takes the file's name only once it is complete (and,
// with a picture check, holds a picture): the local path never holds part of a download.
//
// Threads: Download blocks the calling (control) thread; the callbacks run on the processor's
// worker thread and hand the result over through the done event.
#pragma once

#include <cstdio>
#include <functional>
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

    // Whether a complete body, in the file at the path given, is to be kept.
    using PictureCheck = std::function<bool(const std::string& path)>;

    // 0 downloaded (a non-empty body of a 2xx answer that the picture check, when set, takes); -1
    // the file cannot be created, an error status, the connection closed early, an empty body, a
    // body (announced or received) over the size bound, or one the check refuses; -2 the request
    // could not be started (bad or overlong URL, no connection); -3 no answer within the wait. An
    // older file at path goes at the start; every failure leaves no file at path.
    int Download(const char* path, const char* url);
    // What a complete body must be to be kept (the map control's: a picture it can show).
    void SetPictureCheck(PictureCheck check) { check_ = std::move(check); }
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
    // Makes the temporary file beside path: 0, or -1 when it cannot be made.
    int OpenTemporary(const std::string& path);
    // A complete body: checked, then renamed to the local path. 0 or -1 (the body gone).
    int Keep();

    std::mutex lock_;  // guards file_, written_, done_, result_
    FILE* file_ = nullptr;
    std::string path_;  // the local path asked for
    std::string temp_;  // where the body is written until it is kept
    long long written_ = 0;
    bool done_ = true;
    int result_ = -1;
    OV_Event doneEvent_;
    uint32_t waitMs_ = kDefaultWaitMs;
    int64_t maxBytes_ = kDefaultMaxBytes;
    PictureCheck check_;
    std::unique_ptr<HTTPFileProcessor> processor_;
};
