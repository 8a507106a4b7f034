#include "model/organization/rudrights.h"

#include <cstddef>
#include <cstring>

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
    const auto* s = reinterpret_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < sizeof(RUD_RIGHTS); ++i)
        t[i] |= s[i];
}

bool FindRightSlot(RUD_RIGHTS* record, uint32_t code, RUDRightSlot* slot)
{
    if (record == nullptr || slot == nullptr)
        return false;
    RUDRightSlot found{};
    switch (code) {
        case 9001:
            found = {&record->right9001, record->list9001, sizeof(record->list9001)};
            break;
        case 9002:
            found = {&record->right9002, record->list9002, sizeof(record->list9002)};
            break;
        case 9003:
            found = {&record->right9003, record->list9003, sizeof(record->list9003)};
            break;
        case 9004:
            found = {&record->right9004, record->list9004, sizeof(record->list9004)};
            break;
        case 9005:
            found = {&record->right9005, nullptr, 0};
            break;
        case 9006:
            found = {&record->right9006, nullptr, 0};
            break;
        case 9007:
            found = {&record->right9007, record->list9007, sizeof(record->list9007)};
            break;
        case 9008:
            found = {&record->right9008, record->list9008, sizeof(record->list9008)};
            break;
        case 9009:
            found = {&record->right9009, record->list9009, sizeof(record->list9009)};
            break;
        case 9010:
            found = {&record->right9010, record->list9010, sizeof(record->list9010)};
            break;
        case 9021:
            found = {&record->right9021, record->list9021, sizeof(record->list9021)};
            break;
        case 9022:
            found = {&record->right9022, record->list9022, sizeof(record->list9022)};
            break;
        case 9023:
            found = {&record->right9023, nullptr, 0};
            break;
        case 9101:
            found = {&record->right9101, record->list9101, sizeof(record->list9101)};
            break;
        default:
            return false;
    }
    *slot = found;
    return true;
}
