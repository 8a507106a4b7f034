// Cuts the byte stream of one server connection into RUD messages: each is built by the packet
// factory and handed to the listener whole, small ones with their body inside, large ones (a
// Content-Length of 8192 or more) with the whole body collected into a buffer of their own.
//
// Called only on the connection's thread (Feed from its data callback); no lock. The listener may
// call Reset from inside a callback; the rest of that Feed is then dropped.
#pragma once

#include <cstdint>
#include <memory>

#include "protocol/stream/icmdlistener.h"

class RUDMessage;

class CCmdStreamParser {
public:
    static constexpr int kStreamSize = 131072;            // buffered bytes not yet consumed
    static constexpr int kInitialBodyCapacity = 2097152;  // the first large body buffer
    // An organisation of tens of thousands of devices comes in one body of several hundred MB.
    static constexpr int kDefaultMaxBodySize = 1024 * 1024 * 1024;
    static constexpr int kFeedPiece = 49152;  // the connection's receive buffer

    // listener: not owned, must outlive the parser. maxBodySize: a larger Content-Length is a
    // parse error (2) that resets the stream.
    explicit CCmdStreamParser(ICmdListener* listener, int maxBodySize = kDefaultMaxBodySize);
    ~CCmdStreamParser();
    CCmdStreamParser(const CCmdStreamParser&) = delete;
    CCmdStreamParser& operator=(const CCmdStreamParser&) = delete;

    // Takes n received bytes, in pieces of any size.
    void Feed(const char* data, int n);
    // Forgets the buffered bytes and the pending large message (the connection closed).
    void Reset();

    // A Content-Length above this is refused at once (parse error 2, the stream reset).
    void SetMaxBodySize(int bytes) { maxBodySize_ = bytes; }
    int BufferedBytes() const { return used_; }
    bool LargeMessagePending() const { return pending_ != nullptr; }

private:
    // Takes messages from the stream buffer; false when a listener reset the parser meanwhile.
    bool TakeMessages();
    // The header end of the message at pos (its offset from pos, > 0), or -1 while there is none.
    // The search resumes where the last one stopped.
    int FrontHeaderEnd(int pos);
    // Forgets what is known of the message at the front (it was taken, dropped or discarded).
    void ForgetFront();
    // A complete header block that the factory refused for good: drops the message (header and
    // body, the rest of the body as it arrives) and gives true; false while it may still decode.
    bool DropUndecodable(const char* at, int remaining, int factoryResult, bool factoryTouched, int* advance);
    void StartLargeBody(RUDMessage* message);
    void DeliverLargeBody();
    void ParseError(int32_t code);

    int32_t connectionId_ = 0;
    int32_t socket_ = 0;
    ICmdListener* listener_;
    std::unique_ptr<char[]> stream_;  // kStreamSize + 1, NUL after the used bytes
    int used_ = 0;
    std::unique_ptr<char[]> body_;  // allocated at the first large message, bodyCapacity_ + 1
    int bodyCapacity_ = kInitialBodyCapacity;
    int collected_ = 0;
    RUDMessage* pending_ = nullptr;  // one reference while its body is collected
    int64_t skip_ = 0;               // body bytes of a dropped message still to come
    int maxBodySize_;
    uint32_t generation_ = 0;  // changes on Reset
    // What is known of the message at the front of the buffered bytes, so that no byte of it is
    // searched twice while it arrives.
    int scanned_ = 0;          // bytes searched for its header end without finding it
    int headerEnd_ = -1;       // offset of its blank line once found
    bool blocked_ = false;     // a NUL or a blank line at its start: no header block will come
    bool rudStart_ = false;    // its start line is one the packet factory decodes
    int32_t frontLength_ = 0;  // its Content-Length, once its header end is known
};
