/*
 * Keeps a password as a SHA-256 digest over a random salt followed by the text, and checks a typed
 * one by digesting it with the same salt. Both Set overloads end in the const one, which leaves
 * its argument unwiped.
 */
#include "client/services/loginpassword.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <cstring>

void WipeText(std::string& text)
{
    // Writing through volatile keeps the compiler from dropping the zeroing as dead stores;
    // clear() alone would leave the bytes in the buffer.
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

std::array<uint8_t, 32> CLoginPassword::Digest(const std::string& text) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(salt_.data()), static_cast<qsizetype>(salt_.size())));
    hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    QByteArray result = hash.result();
    std::array<uint8_t, 32> out{};
    std::memcpy(out.data(), result.constData(), out.size());
    return out;
}

void CLoginPassword::Set(std::string& password)
{
    // The cast picks the const overload; without it this call would recurse into itself.
    Set(static_cast<const std::string&>(password));
    WipeText(password);
}

void CLoginPassword::Set(const std::string& password)
{
    QRandomGenerator::system()->generate(salt_.begin(), salt_.end());
    digest_ = Digest(password);
    set_ = true;
}

bool CLoginPassword::Check(std::string& typed) const
{
    std::array<uint8_t, 32> digest = Digest(typed);
    // Wiped before the set_ test, so the early return also leaves typed empty.
    WipeText(typed);
    if (!set_)
        return false;
    uint8_t difference = 0;  // compared in full, whatever the first difference
    for (size_t i = 0; i < digest.size(); ++i)
        difference |= static_cast<uint8_t>(digest[i] ^ digest_[i]);
    return difference == 0;
}

void CLoginPassword::Clear()
{
    salt_.fill(0);
    digest_.fill(0);
    set_ = false;
}
