// CSimPassword: the CMS user's password as the simulated platform keeps it, the way a server keeps
// one: a salted SHA-256 digest, never the text. With a store file, a changed password is written
// there (owner-only, replaced whole) and one kept by an earlier run is the password from the start,
// so that a platform started again takes the password last changed rather than the one it was
// started with. The store is one line: "sha256 SALT DIGEST" (hexadecimal).
#pragma once

#include <array>
#include <cstdint>
#include <string>

class CSimPassword {
public:
    // password: the one the platform is started with; store: the file it keeps a changed one in
    // (empty: none, a change lasts as long as the platform).
    CSimPassword(const std::string& password, const std::string& store);

    // Takes the password kept in the store, when there is one. False, with the reason, when the
    // store exists but cannot be read or is not a kept password (the given password stays).
    bool Load(std::string* error);
    // True when typed is the password exactly.
    bool Matches(const std::string& typed) const;
    // The password becomes this one (under a new salt) and is written to the store. False when the
    // store could not be written: the change then lasts as long as the platform.
    bool Change(const std::string& password);
    const std::string& Store() const { return store_; }

private:
    using Digest = std::array<uint8_t, 32>;
    // A new salt and the password's digest under it.
    void Take(const std::string& password);
    // False when no digest could be made (no memory): nothing then matches.
    bool DigestOf(const std::string& text, Digest* digest) const;

    std::string store_;
    std::array<uint8_t, 16> salt_{};
    Digest digest_{};
    bool digested_ = false;
};
