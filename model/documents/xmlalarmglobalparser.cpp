/*
 * Moves the global options between XML and the fields of one document object, with two tables
 * giving the element names and their order. Reading overwrites only what the text contains and
 * returns at the first error, so values stored before the error stay. Writing puts out the full
 * set of types and options, whatever was read. The notice table creates its entries once and
 * afterwards only changes their contents, which lets reading, writing and copying look them up by
 * type code.
 */
#include "model/documents/xmlalarmglobalparser.h"

#include <tinyxml.h>

#include <cstring>

#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

namespace {

// These values are returned to callers as they are. The arming document uses some of the same
// numbers for other errors, for example -301 for a missing type element, so a code has meaning
// only together with its document.
constexpr int kNoNotice = -202;
constexpr int kNoTypeElement = -203;
constexpr int kNoOther = -204;
constexpr int kNoStay = -205;
constexpr int kMissingNumber = -301;
constexpr int kMissingText = -302;

// `required` decides what a missing element means: -203 when true, a silent skip when false.
struct TypeName {
    uint8_t type;
    const char* name;
    bool required;
};

// Reading and writing order.
constexpr TypeName kNoticeTypes[] = {
    {kAlarmMotionDetect, "MotionDetect", true},
    {kAlarmVideoLost, "VideoLost", true},
    {kAlarmHardDisk, "HardDisk", true},
    {kAlarmExternal, "ExternalAlarm", true},
    {kAlarmVideoShelter, "VideoShelter", true},
    {kAlarmFiber, "Fiber", false},
    {kAlarmIntelligent, "IntelligentAlarm", false},
};

// Ties an element name to a member, so that reading, writing and copying can walk the same table.
// A new row is picked up by all three.
struct OptionName {
    const char* name;
    int32_t XMLAlarmGlobalParser::*field;
};

constexpr OptionName kOptionalOptions[] = {
    {"PlaySoundLoop", &XMLAlarmGlobalParser::playSoundLoop},
    {"AutoSelWnd", &XMLAlarmGlobalParser::autoSelWnd},
    {"ChangeWndNum", &XMLAlarmGlobalParser::changeWndNum},
    {"CoverPrevious", &XMLAlarmGlobalParser::coverPrevious},
    {"AlarmAlwaysFlash", &XMLAlarmGlobalParser::alarmAlwaysFlash},
    {"AlarmAlwaysPopUp", &XMLAlarmGlobalParser::alarmAlwaysPopUp},
};

// Absent and incomplete are different cases. A missing optional element leaves the field as it
// was, but one that is present without its number fails even when optional: `<CoverPrevious/>`
// gives -301.
int ReadValue(TiXmlElement* other, const char* name, bool required, int32_t* field)
{
    TiXmlElement* e = other->FirstChildElement(name);
    if (e == nullptr)
        return required ? kNoStay : docxml::kOk;
    return docxml::GetInt(e, "value", field) ? docxml::kOk : kMissingNumber;
}

// The value goes out as unsigned, so a negative one is written as its 32-bit pattern: -5 becomes
// 4294967291.
void WriteValue(TiXmlElement* other, const char* name, int32_t value)
{
    docxml::SetUInt(docxml::AppendElement(other, name), "value", static_cast<uint32_t>(value));
}

}  // namespace

void AlarmNoticeEntry::SetFile(const char* text)
{
    docxml::CopyField(file, text);
}

// Nothing adds or removes entries after this, so Find gives null only for types outside this list.
// A type added to kNoticeTypes must be added here too, or WriteXml fails on it.
AlarmNoticeTable::AlarmNoticeTable()
{
    for (uint8_t type : {kAlarmMotionDetect, kAlarmVideoLost, kAlarmHardDisk, kAlarmExternal, kAlarmVideoShelter,
                         kAlarmFiber, kAlarmIntelligent}) {
        auto entry = std::make_unique<AlarmNoticeEntry>();
        entry->type = type;
        entries_.emplace(type, std::move(entry));
    }
}

AlarmNoticeTable::~AlarmNoticeTable() = default;

// The entry stays owned by the table; the pointer is good for as long as the table lives.
AlarmNoticeEntry* AlarmNoticeTable::Find(uint8_t type)
{
    auto it = entries_.find(type);
    return it != entries_.end() ? it->second.get() : nullptr;
}

const AlarmNoticeEntry* AlarmNoticeTable::Find(uint8_t type) const
{
    auto it = entries_.find(type);
    return it != entries_.end() ? it->second.get() : nullptr;
}

// Copies into the existing entries instead of replacing them, so pointers handed out by Find stay
// valid.
int AlarmNoticeTable::CopyFrom(const AlarmNoticeTable* other)
{
    if (other == nullptr)
        return docxml::kNoEntry;
    for (auto& [type, entry] : entries_) {
        const AlarmNoticeEntry* from = other->Find(type);
        // The second test covers a table copied onto itself, where memcpy would get overlapping
        // buffers.
        if (from == nullptr || from == entry.get())
            continue;
        entry->sound = from->sound;
        entry->view = from->view;
        std::memcpy(entry->file, from->file, sizeof(entry->file));
    }
    return docxml::kOk;
}

// Works through "Notice", then "Other", then the optional "ShellExecute". An error in a later part
// does not undo the earlier ones.
int XMLAlarmGlobalParser::ReadXml(TiXmlElement* root)
{
    TiXmlElement* notice = root->FirstChildElement("Notice");
    if (notice == nullptr)
        return kNoNotice;
    for (const TypeName& t : kNoticeTypes) {
        TiXmlElement* e = notice->FirstChildElement(t.name);
        if (e == nullptr) {
            if (t.required)
                return kNoTypeElement;
            continue;
        }
        // Read into locals first, so a type with a missing attribute leaves its entry wholly
        // unchanged.
        uint8_t sound = 0;
        uint8_t view = 0;
        if (!docxml::GetByte(e, "sound", &sound) || !docxml::GetByte(e, "view", &view))
            return kMissingNumber;
        const char* file = docxml::GetText(e, "file");
        if (file == nullptr)
            return kMissingText;
        AlarmNoticeEntry* entry = notices.Find(t.type);
        if (entry != nullptr) {
            entry->sound = sound;
            entry->view = view;
            entry->SetFile(file);
        }
    }

    TiXmlElement* other = root->FirstChildElement("Other");
    if (other == nullptr)
        return kNoOther;
    // VideoStay is stored before AlarmStay is looked for, so a -205 for the latter leaves the new
    // VideoStay in place.
    int rc = ReadValue(other, "VideoStay", true, &videoStay);
    if (rc == docxml::kOk)
        rc = ReadValue(other, "AlarmStay", true, &alarmStay);
    // The check at the top of the loop stops at the first failure, including one from the two
    // calls above. The result of the last row is only seen by the check after the loop.
    for (const OptionName& o : kOptionalOptions) {
        if (rc != docxml::kOk)
            return rc;
        rc = ReadValue(other, o.name, false, &(this->*o.field));
    }
    if (rc != docxml::kOk)
        return rc;

    TiXmlElement* shellElement = other->FirstChildElement("ShellExecute");
    if (shellElement == nullptr)
        return docxml::kOk;
    // Unlike the notice types, these go straight into the fields one by one. If cmdline is
    // missing, the new enable flag and program are already stored and the old cmdline remains.
    if (!docxml::GetInt(shellElement, "enable", &shellEnable))
        return kMissingNumber;
    const char* program = docxml::GetText(shellElement, "shell");
    if (program == nullptr)
        return kMissingText;
    docxml::CopyField(shell, program);
    const char* line = docxml::GetText(shellElement, "cmdline");
    if (line == nullptr)
        return kMissingText;
    docxml::CopyField(cmdline, line);
    return docxml::kOk;
}

// All seven types and six options are written even if the text read had none of the optional ones,
// so a minimal document grows when saved.
int XMLAlarmGlobalParser::WriteXml(TiXmlDocument* doc)
{
    TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, "AlarmGlobal");
    TiXmlElement* notice = docxml::AppendElement(root, "Notice");
    for (const TypeName& t : kNoticeTypes) {
        const AlarmNoticeEntry* entry = notices.Find(t.type);
        if (entry == nullptr)
            return docxml::kNoRoot;
        TiXmlElement* e = docxml::AppendElement(notice, t.name);
        docxml::SetInt(e, "sound", entry->sound);
        docxml::SetInt(e, "view", entry->view);
        docxml::SetText(e, "file", entry->file);
    }
    TiXmlElement* other = docxml::AppendElement(root, "Other");
    WriteValue(other, "VideoStay", videoStay);
    WriteValue(other, "AlarmStay", alarmStay);
    for (const OptionName& o : kOptionalOptions)
        WriteValue(other, o.name, this->*o.field);
    TiXmlElement* shellElement = docxml::AppendElement(other, "ShellExecute");
    docxml::SetUInt(shellElement, "enable", static_cast<uint32_t>(shellEnable));
    docxml::SetText(shellElement, "shell", shell);
    docxml::SetText(shellElement, "cmdline", cmdline);
    return docxml::kOk;
}

// Nothing is reset before reading, which is what lets absent optional parts keep their values from
// an earlier load.
int XMLAlarmGlobalParser::FillDocument(TiXmlDocument* doc)
{
    TiXmlElement* root = docxml::FindRoot(doc, "AlarmGlobal");
    return root == nullptr ? docxml::kNoRoot : ReadXml(root);
}

int XMLAlarmGlobalParser::CopyFrom(const XMLAlarmGlobalParser* other)
{
    if (other == nullptr)
        return docxml::kNoEntry;
    // Leaves early because the memcpy calls below must not have the same buffer as source and
    // target.
    if (other == this)
        return docxml::kOk;
    notices.CopyFrom(&other->notices);
    videoStay = other->videoStay;
    alarmStay = other->alarmStay;
    for (const OptionName& o : kOptionalOptions)
        this->*o.field = other->*o.field;
    shellEnable = other->shellEnable;
    std::memcpy(shell, other->shell, sizeof(shell));
    std::memcpy(cmdline, other->cmdline, sizeof(cmdline));
    return docxml::kOk;
}
