/*
 * Clears and merges rights records as raw bytes, and maps a right code to the flag and list that
 * hold it. The lookup is written once, for a writable record; the const overload calls it and
 * returns the same addresses as pointers to const. Callers need InitRights on a fresh record
 * before merging into it, since MergeRights reads the old bytes.
 */
#include "model/organization/rudrights.h"

#include <cstddef>
#include <cstring>

#include "model/organization/rightcodes.h"

void InitRights(RUD_RIGHTS* record)
{
    if (record != nullptr)
        std::memset(record, 0, sizeof(*record));
}

void MergeRights(RUD_RIGHTS* target, const RUD_RIGHTS* source)
{
    if (target == nullptr || source == nullptr)
        return;
    // Every member is a 0/1 flag or list byte, so OR-ing the records byte by byte ORs each of
    // them (the record has no padding: the static_assert in the header holds).
    auto* t = reinterpret_cast<unsigned char*>(target);
    // Flags fit this too: 1 is stored in the same byte of both integers, so 1 | 1 stays 1 and 0 |
    // 1 becomes 1.
    const auto* s = reinterpret_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < sizeof(RUD_RIGHTS); ++i)
        t[i] |= s[i];
}

bool FindRightSlot(RUD_RIGHTS* record, uint32_t code, RUDRightSlot* slot)
{
    if (record == nullptr || slot == nullptr)
        return false;
    RUDRightSlot found{};
    // Members are picked by name because the record is not laid out in code order: right9003 and
    // right9004 come before right9002.
    switch (code) {
        case RIGHT_LIVE_VIEW:
            found = {&record->right9001, record->list9001, sizeof(record->list9001)};
            break;
        case RIGHT_PLAYBACK:
            found = {&record->right9002, record->list9002, sizeof(record->list9002)};
            break;
        case RIGHT_9003:
            found = {&record->right9003, record->list9003, sizeof(record->list9003)};
            break;
        case RIGHT_PTZ:
            found = {&record->right9004, record->list9004, sizeof(record->list9004)};
            break;
        case RIGHT_9005:
            // A flag-only code yields a null list of size 0, so an index must be checked against
            // listSize before the list is read.
            found = {&record->right9005, nullptr, 0};
            break;
        case RIGHT_CONFIG:
            found = {&record->right9006, nullptr, 0};
            break;
        case RIGHT_ALARM:
            found = {&record->right9007, record->list9007, sizeof(record->list9007)};
            break;
        case RIGHT_9008:
            // The size comes from the member itself, which matters here: this list has 32 entries,
            // the others 256.
            found = {&record->right9008, record->list9008, sizeof(record->list9008)};
            break;
        case RIGHT_SECOND:
            found = {&record->right9009, record->list9009, sizeof(record->list9009)};
            break;
        case RIGHT_9010:
            found = {&record->right9010, record->list9010, sizeof(record->list9010)};
            break;
        case RIGHT_DOWNLOAD:
            found = {&record->right9021, record->list9021, sizeof(record->list9021)};
            break;
        case RIGHT_9022:
            found = {&record->right9022, record->list9022, sizeof(record->list9022)};
            break;
        case RIGHT_9023:
            found = {&record->right9023, nullptr, 0};
            break;
        case RIGHT_9101:
            found = {&record->right9101, record->list9101, sizeof(record->list9101)};
            break;
        default:
            return false;
    }
    *slot = found;
    return true;
}

bool FindRightSlot(const RUD_RIGHTS* record, uint32_t code, RUDRightView* slot)
{
    // The type of found selects the writable overload, so this does not call itself. That overload
    // also refuses a null record.
    RUDRightSlot found{};
    // Only read through: the view hands the pointers out as const.
    if (slot == nullptr || !FindRightSlot(const_cast<RUD_RIGHTS*>(record), code, &found))
        return false;
    *slot = {found.flag, found.list, found.listSize};
    return true;
}
