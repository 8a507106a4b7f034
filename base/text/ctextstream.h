// Formatted output of numbers and texts into a growing, always terminated buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CTextStream {
public:
    // initialSize 0 means 1,024; the initial size is also the growth step.
    explicit CTextStream(int initialSize = 0);

    // Grows when n is at least the free room: by the growth step, plus n when n is at least the step.
    CTextStream& reserve(int n);
    CTextStream& appendInt(int32_t value);
    CTextStream& appendUInt(uint32_t value);
    CTextStream& appendInt64(int64_t value);
    // An absent text appends "NULL".
    CTextStream& appendText(const char* text);
    std::string str() const { return std::string(buffer_.get(), static_cast<size_t>(length_)); }

    int capacity() const { return capacity_; }
    int length() const { return length_; }

private:
    void appendPrinted(int printed);

    std::unique_ptr<char[]> buffer_;  // zero-filled beyond the text
    int32_t capacity_;
    int32_t length_ = 0;
    int32_t growthStep_;
};
