/*
 * Reads and writes the alarm matrix document and keeps one entry per matrix id in a map. ReadXml
 * empties the map, takes the two root numbers and passes each channel list to ParseChannels;
 * WriteXml rebuilds each list with FormatChannels. Parsing only adds flags, so two elements with
 * the same id merge into one entry. The cursor points into the map and has to be reset whenever
 * the map is cleared or replaced.
 */
#include "model/documents/xmlalarmmatrixparser.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/ov_api/ov_number.h"
#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

namespace {

constexpr int kMissingNumber = -301;
constexpr int kMissingText = -302;
constexpr size_t kMaxNumberLength = 15;

// The piece is not terminated in the source text, so it is copied first. At most 15 characters go
// into the zeroed 16-byte buffer, which leaves a terminator; further digits are dropped.
int32_t ReadNumber(const char* start, size_t length)
{
    char number[kMaxNumberLength + 1] = {};
    std::memcpy(number, start, length < kMaxNumberLength ? length : kMaxNumberLength);
    return OV_Atoi(number);
}

// Without this check the blank after the comma in "4, " would read as 0 and select channel 0.
bool HasDigit(const char* text)
{
    for (; *text != '\0'; ++text)
        if (std::isdigit(static_cast<unsigned char>(*text)))
            return true;
    return false;
}

}  // namespace

int32_t AlarmMatrixEntry::IsChannelSelected(int32_t channel) const
{
    auto it = channels_.find(channel);
    return it != channels_.end() ? it->second : 0;
}

void AlarmMatrixEntry::SetChannel(int32_t channel, int32_t flag)
{
    channels_[channel] = flag;
}

void AlarmMatrixEntry::ParseChannels(const char* text)
{
    if (text == nullptr)
        return;
    channelText_ = text;
    const size_t length = channelText_.size();
    if (length == 0)
        return;
    const char* start = text;
    // A comma in the first character separates nothing.
    for (size_t i = 1; i < length; ++i) {
        if (text[i] != ',')
            continue;
        // An empty piece reads as 0, so "1,,2," selects 0, 1 and 2.
        SetChannel(ReadNumber(start, static_cast<size_t>(text + i - start)), 1);
        start = text + i + 1;
    }
    // Lists written by the client end with a comma; one that does not keeps its last number.
    if (start < text + length && HasDigit(start))
        SetChannel(ReadNumber(start, static_cast<size_t>(text + length - start)), 1);
}

const std::string& AlarmMatrixEntry::FormatChannels()
{
    // This replaces the parsed text, so GetChannelText returns the rebuilt list from here on.
    channelText_.clear();
    for (const auto& [channel, flag] : channels_) {
        if (flag != 1)
            continue;
        // The longest case, "-2147483648,", takes 12 characters and a terminator.
        char number[16];
        std::snprintf(number, sizeof(number), "%d,", channel);
        channelText_ += number;
    }
    return channelText_;
}

XMLAlarmMatrixParser::~XMLAlarmMatrixParser() = default;

AlarmMatrixEntry* XMLAlarmMatrixParser::AddMatrix(const char* id)
{
    if (id == nullptr)
        return nullptr;
    // Map nodes do not move, so the returned pointer stays good while other entries are added.
    AlarmMatrixEntry& entry = matrices_[id];
    entry.id = id;
    return &entry;
}

AlarmMatrixEntry* XMLAlarmMatrixParser::FindMatrix(const char* id)
{
    if (id == nullptr)
        return nullptr;
    auto it = matrices_.find(id);
    return it != matrices_.end() ? &it->second : nullptr;
}

void XMLAlarmMatrixParser::ClearMatrices()
{
    cursor_.Reset();
    matrices_.clear();
}

AlarmMatrixEntry* XMLAlarmMatrixParser::GetFirstMatrix()
{
    return cursor_.First(matrices_) ? &cursor_.Position()->second : nullptr;
}

AlarmMatrixEntry* XMLAlarmMatrixParser::GetNextMatrix()
{
    return cursor_.Next(matrices_) ? &cursor_.Position()->second : nullptr;
}

int XMLAlarmMatrixParser::CopyFrom(const XMLAlarmMatrixParser* other)
{
    if (other == nullptr)
        return docxml::kNoEntry;
    // Returning here leaves a running walk in place.
    if (other == this)
        return docxml::kOk;
    enable = other->enable;
    wndCount = other->wndCount;
    cursor_.Reset();
    matrices_ = other->matrices_;
    return docxml::kOk;
}

int XMLAlarmMatrixParser::ReadXml(TiXmlDocument* doc)
{
    // Clearing comes before the root check, so a document with the wrong root leaves no entries
    // either.
    ClearMatrices();
    TiXmlElement* root = docxml::FindRoot(doc, "AlarmMatrixConfig");
    if (root == nullptr)
        return docxml::kNoEntry;
    uint32_t value = 0;
    if (!docxml::GetUInt(root, "enable", &value))
        return kMissingNumber;
    // Stored at once: it stays changed even if wndCount turns out to be missing.
    enable = static_cast<int32_t>(value);
    if (!docxml::GetUInt(root, "wndCount", &value))
        return kMissingNumber;
    wndCount = static_cast<int32_t>(value);
    for (TiXmlElement* m = root->FirstChildElement("Matrix"); m != nullptr; m = m->NextSiblingElement("Matrix")) {
        const char* id = docxml::GetText(m, "id");
        const char* channels = docxml::GetText(m, "channels");
        if (id == nullptr || channels == nullptr)
            return kMissingText;
        AddMatrix(id)->ParseChannels(channels);
    }
    return docxml::kOk;
}

int XMLAlarmMatrixParser::WriteXml(TiXmlDocument* doc)
{
    TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, "AlarmMatrixConfig");
    docxml::SetInt(root, "enable", enable);
    docxml::SetInt(root, "wndCount", wndCount);
    // Not const, because FormatChannels rewrites the entry's text. Entries come out in id order,
    // not in the order they were read.
    for (auto& [id, entry] : matrices_) {
        TiXmlElement* m = docxml::AppendElement(root, "Matrix");
        docxml::SetText(m, "id", entry.id.c_str());
        docxml::SetText(m, "channels", entry.FormatChannels().c_str());
    }
    return docxml::kOk;
}
