/*
 * Appends formatted numbers and texts to a heap buffer that grows on demand. An append first
 * reserves room for its output, then prints at the end of the text and passes the result to
 * appendPrinted, which moves length_ so that the next append continues there.
 */
#include "base/text/ctextstream.h"

#include <cinttypes>
#include <cstring>

#include "base/ov_api/ov_string.h"

CTextStream::CTextStream(int initialSize)
    : capacity_(initialSize > 0 ? initialSize : 1024), growthStep_(initialSize > 0 ? initialSize : 1024)
{
    buffer_ = std::make_unique<char[]>(static_cast<size_t>(capacity_));  // value-initialised: zero-filled
}

CTextStream& CTextStream::reserve(int n)
{
    if (n <= 0 || n < capacity_ - length_)
        return *this;
    // The free room always ends above n. With 1010 of 1024 bytes used and a step of 1024, n = 20
    // gives 2048.
    const int32_t newCapacity = capacity_ + growthStep_ + (n >= growthStep_ ? n : 0);
    auto grown = std::make_unique<char[]>(static_cast<size_t>(newCapacity));
    std::memcpy(grown.get(), buffer_.get(), static_cast<size_t>(capacity_));
    buffer_ = std::move(grown);
    capacity_ = newCapacity;
    return *this;
}

void CTextStream::appendPrinted(int printed)
{
    // A zero or negative result leaves the length alone, so the next append prints over the same
    // place.
    if (printed > 0)
        length_ += printed;
}

CTextStream& CTextStream::appendInt(int32_t value)
{
    // The longest value, -2147483648, takes 11 characters, so 20 also covers the terminator.
    reserve(20);
    appendPrinted(OV_FormatString(buffer_.get() + length_, capacity_ - length_, "%d", value));
    return *this;
}

CTextStream& CTextStream::appendUInt(uint32_t value)
{
    reserve(20);
    appendPrinted(OV_FormatString(buffer_.get() + length_, capacity_ - length_, "%u", value));
    return *this;
}

CTextStream& CTextStream::appendInt64(int64_t value)
{
    reserve(30);
    appendPrinted(OV_FormatString(buffer_.get() + length_, capacity_ - length_, "%" PRId64, value));
    return *this;
}

CTextStream& CTextStream::appendText(const char* text)
{
    reserve(text == nullptr ? 5 : static_cast<int>(std::strlen(text)) + 1);
    appendPrinted(OV_FormatString(buffer_.get() + length_, capacity_ - length_, "%s", text == nullptr ? "NULL" : text));
    return *this;
}
