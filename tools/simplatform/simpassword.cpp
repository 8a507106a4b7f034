/*
 * Keeps one password as a salt and a digest that must change together. Construction and Change go
 * through Take, which draws a salt and digests the text under it; Load puts a stored pair in their
 * place, and Matches digests the typed text under the current salt and compares. Change updates
 * memory before the store, so memory is ahead when writing fails. Nothing here locks, so a Change
 * or Load must not overlap other calls on the object.
 */
#include "tools/simplatform/simpassword.h"

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "base/ov_api/ov_file.h"

namespace {

template <size_t N>
std::string Hex(const std::array<uint8_t, N>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

template <size_t N>
bool FromHex(const std::string& text, std::array<uint8_t, N>* bytes)
{
    // Exactly two digits a byte, so 32 for the salt and 64 for the digest; this also keeps the
    // indexing below within text.
    if (text.size() != 2 * N)
        return false;
    const auto nibble = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    // "a7" gives high 10 and low 7, so 10 << 4 | 7 = 167. Upper-case digits are refused; Hex
    // writes lower case only. A failure midway leaves the earlier bytes overwritten.
    for (size_t i = 0; i < N; ++i) {
        const int high = nibble(text[2 * i]);
        const int low = nibble(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        (*bytes)[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

// Writes text to path through an owner-only file beside it, so that a reader never sees half of it.
bool WriteOwnerOnly(const std::string& path, const std::string& text)
{
    // Beside the target, so that the rename stays within one file system and swaps the whole file
    // at once.
    const std::string next = path + ".new";
    const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    // The bytes are forced to disk before the rename, otherwise a crash could leave the final name
    // on an incomplete file.
    const bool written = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(next.c_str(), path.c_str()) != 0) {
        std::remove(next.c_str());
        return false;
    }
    return true;
}

}  // namespace

CSimPassword::CSimPassword(const std::string& password, const std::string& store) : store_(store)
{
    Take(password);
}

void CSimPassword::Take(const std::string& password)
{
    std::random_device random;
    for (uint8_t& b : salt_)
        b = static_cast<uint8_t>(random());
    digested_ = DigestOf(password, &digest_);
}

bool CSimPassword::DigestOf(const std::string& text, Digest* digest) const
{
    AVSHA* sha = av_sha_alloc();
    const bool made = sha != nullptr && av_sha_init(sha, 256) == 0;
    if (made) {
        // Salt first, then text: digests already in a store match only while this order stays.
        av_sha_update(sha, salt_.data(), salt_.size());
        av_sha_update(sha, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        av_sha_final(sha, digest->data());
    }
    av_free(sha);
    return made;
}

bool CSimPassword::Load(std::string* error)
{
    if (store_.empty())
        return true;
    std::string text;
    if (const int failure = OV_ReadFile(store_, 4096, &text); failure != 0) {
        if (failure == ENOENT)
            return true;  // nothing changed yet
        *error = "cannot read the password store " + store_ + ": " + std::strerror(failure);
        return false;
    }
    // Change ends the line with a newline, which would make the digest 65 characters long and fail
    // FromHex.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // Parsed into locals, so a malformed store leaves the current password untouched.
    std::array<uint8_t, 16> salt{};
    Digest digest{};
    const size_t first = text.find(' ');
    const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
    if (second == std::string::npos || text.substr(0, first) != "sha256" ||
        !FromHex(text.substr(first + 1, second - first - 1), &salt) || !FromHex(text.substr(second + 1), &digest)) {
        *error = "the password store " + store_ + " holds no kept password (\"sha256 SALT DIGEST\")";
        return false;
    }
    salt_ = salt;
    digest_ = digest;
    digested_ = true;
    return true;
}

bool CSimPassword::Matches(const std::string& typed) const
{
    Digest digest{};
    if (!digested_ || !DigestOf(typed, &digest))
        return false;
    uint8_t difference = 0;  // compared in full, whatever the first difference
    for (size_t i = 0; i < digest.size(); ++i)
        difference |= static_cast<uint8_t>(digest[i] ^ digest_[i]);
    return difference == 0;
}

bool CSimPassword::Change(const std::string& password)
{
    Take(password);
    // Without a digest the store is not written and keeps its earlier password.
    if (!digested_)
        return false;
    return store_.empty() || WriteOwnerOnly(store_, "sha256 " + Hex(salt_) + " " + Hex(digest_) + "\n");
}
