// The password the operator logged in with, as the lock screen needs it: only a salted digest is
// kept, so the clear text lives no longer than the login or the check that hands it over. Any
// thread may read a set value; setting is the UI thread's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class CLoginPassword {
public:
    // Keeps the digest of password under a new salt and wipes the caller's text.
    void Set(std::string& password);
    void Set(const std::string& password);
    // True when typed is the password exactly (case matters, the whole text); the typed text is
    // wiped either way. False while no password was set.
    bool Check(std::string& typed) const;
    bool IsSet() const { return set_; }
    void Clear();

private:
    std::array<uint8_t, 32> Digest(const std::string& text) const;

    std::array<uint8_t, 16> salt_{};
    std::array<uint8_t, 32> digest_{};
    bool set_ = false;
};

// Overwrites the text's bytes before it is emptied, so the clear text does not stay in memory.
void WipeText(std::string& text);
