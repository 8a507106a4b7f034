/*
 * Builds and reads the messages of the device protocol, little-endian by shifts whatever the
 * host's byte order. A sender fills a Writer and passes the result of Take() to Encode, which puts
 * head and body in one buffer. A receiver gives arriving bytes to MessageParser::Feed and calls
 * Next until it returns false, then reads the body with a Reader in the order it was written,
 * since fields carry no tags. Parser and reader both stay failed once they fail.
 */
#include "platform/devsdk/devwire.h"

#include <cstring>

namespace devwire {

namespace {

constexpr uint8_t kMagic[4] = {'Q', 'D', 'V', '1'};

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

Writer& Writer::U32(uint32_t v)
{
    uint8_t b[4];
    Put32(b, v);
    out_.insert(out_.end(), b, b + 4);
    return *this;
}

Writer& Writer::I64(int64_t v)
{
    // Going through uint64_t keeps the bits of negative values: -1 becomes eight 0xFF bytes, low
    // word first.
    const uint64_t u = static_cast<uint64_t>(v);
    U32(static_cast<uint32_t>(u));
    return U32(static_cast<uint32_t>(u >> 32));
}

Writer& Writer::Str(const std::string& text)
{
    const size_t n = text.size() < 0xFFFF ? text.size() : 0xFFFF;
    out_.push_back(static_cast<uint8_t>(n));
    out_.push_back(static_cast<uint8_t>(n >> 8));
    out_.insert(out_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    return *this;
}

Writer& Writer::Bytes(const uint8_t* data, size_t length)
{
    if (length > 0) {
        out_.insert(out_.end(), data, data + length);
    }
    return *this;
}

bool Reader::U32(uint32_t* v)
{
    if (!ok_ || size_ - at_ < 4) {
        ok_ = false;
        return false;
    }
    *v = Get32(data_ + at_);
    at_ += 4;
    return true;
}

bool Reader::I64(int64_t* v)
{
    uint32_t lo = 0;
    uint32_t hi = 0;
    if (!U32(&lo) || !U32(&hi)) {
        return false;
    }
    *v = static_cast<int64_t>((static_cast<uint64_t>(hi) << 32) | lo);
    return true;
}

bool Reader::Str(std::string* text, size_t maxLength)
{
    if (!ok_ || size_ - at_ < 2) {
        ok_ = false;
        return false;
    }
    const size_t n = static_cast<size_t>(data_[at_]) | (static_cast<size_t>(data_[at_ + 1]) << 8);
    // With the bytes 5, 0, 'a', 'b' n is 5 but only 2 bytes remain, so the read fails and text
    // keeps its old value.
    if (n > maxLength || size_ - at_ - 2 < n) {
        ok_ = false;
        return false;
    }
    text->assign(reinterpret_cast<const char*>(data_ + at_ + 2), n);
    at_ += 2 + n;
    return true;
}

// Hands out a pointer into the body, not a copy, so it is good only as long as the body is. After
// a failed read the length is 0.
const uint8_t* Reader::Rest(size_t* length)
{
    *length = ok_ ? size_ - at_ : 0;
    const uint8_t* p = data_ + at_;
    at_ = size_;
    return p;
}

std::vector<uint8_t> Encode(MsgType type, uint32_t id, const uint8_t* body, size_t length)
{
    // The vector starts zeroed, which leaves head bytes 6 and 7 at 0, as nothing below writes
    // them.
    std::vector<uint8_t> out(kHeadSize + length);
    std::memcpy(out.data(), kMagic, 4);
    out[4] = static_cast<uint8_t>(static_cast<uint16_t>(type));
    out[5] = static_cast<uint8_t>(static_cast<uint16_t>(type) >> 8);
    Put32(out.data() + 8, id);
    Put32(out.data() + 12, static_cast<uint32_t>(length));
    if (length > 0) {
        std::memcpy(out.data() + kHeadSize, body, length);
    }
    return out;
}

std::vector<uint8_t> Encode(MsgType type, uint32_t id, const std::vector<uint8_t>& body)
{
    return Encode(type, id, body.data(), body.size());
}

bool MessageParser::Feed(const uint8_t* data, size_t length)
{
    if (failed_) {
        return false;
    }
    // Consumed bytes are dropped only once they make up half the buffer: with 100 bytes and start_
    // at 60, the last 40 move. Erasing after each message would shift the remainder every time.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    if (length > 0) {
        buffer_.insert(buffer_.end(), data, data + length);
    }
    return true;
}

bool MessageParser::Next(Message* out)
{
    if (failed_) {
        return false;
    }
    const size_t have = buffer_.size() - start_;
    const uint8_t* p = buffer_.data() + start_;
    // Compares as many magic bytes as have arrived, so a wrong first byte fails at once instead of
    // waiting for a whole head.
    const size_t magicBytes = have < 4 ? have : 4;
    if (magicBytes > 0 && std::memcmp(p, kMagic, magicBytes) != 0) {
        failed_ = true;
        return false;
    }
    if (have < kHeadSize) {
        return false;
    }
    const uint32_t length = Get32(p + 12);
    // Must come before the wait for the body, or a bad length would keep the caller feeding a
    // message that is never accepted.
    if (length > kMaxBody) {
        failed_ = true;
        return false;
    }
    if (have - kHeadSize < length) {
        return false;
    }
    out->type = static_cast<MsgType>(static_cast<uint16_t>(p[4] | (p[5] << 8)));
    out->id = Get32(p + 8);
    out->body.assign(p + kHeadSize, p + kHeadSize + length);
    start_ += kHeadSize + length;
    return true;
}

void WriteRecord(Writer& w, const RecordItem& item)
{
    w.U32(item.channel).U32(item.kind).I64(item.start).I64(item.end).I64(static_cast<int64_t>(item.size));
    w.U32(item.drive).U32(item.cluster).Str(item.name).Str(item.card);
}

// Takes the fields in WriteRecord's order and stops at the first failure, so item may be partly
// filled on false. Names over 99 bytes, cards over 31 and negative sizes are refused.
bool ReadRecord(Reader& r, RecordItem* item)
{
    int64_t size = 0;
    const bool ok = r.U32(&item->channel) && r.U32(&item->kind) && r.I64(&item->start) && r.I64(&item->end) &&
                    r.I64(&size) && r.U32(&item->drive) && r.U32(&item->cluster) && r.Str(&item->name, 99) &&
                    r.Str(&item->card, 31);
    item->size = static_cast<uint64_t>(size);
    return ok && size >= 0;
}

}  // namespace devwire
