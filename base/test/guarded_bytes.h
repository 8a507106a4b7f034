// Test helper: bytes that end where a page without access begins, so that a read one byte past
// them faults, also in code built without the address sanitizer (libswscale, libyuv).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<uint8_t>& bytes)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t pages = (bytes.size() + page - 1) / page + 1;
        length_ = pages * page;
        void* map = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) {
            throw std::runtime_error("mmap failed");
        }
        base_ = static_cast<uint8_t*>(map);
        uint8_t* guard = base_ + length_ - page;
        if (mprotect(guard, page, PROT_NONE) != 0) {
            munmap(base_, length_);
            throw std::runtime_error("mprotect failed");
        }
        data_ = guard - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
        size_ = bytes.size();
    }
    ~GuardedBytes() { munmap(base_, length_); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* base_ = nullptr;
    size_t length_ = 0;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
