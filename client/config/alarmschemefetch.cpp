/*
 * Asks for the parts of an alarm scheme by file name and turns each answer into a parsed document
 * in the data store. Fetch records a part in partStates_ and progress_ before it sends, so that
 * OnAnswer finds the entry on the other thread. A Fetch that waits is woken by OnAnswer's last
 * step, so the document has been stored by the time it returns 1. lock_ covers just the two maps
 * and is not held during calls to the store.
 */
#include "client/config/alarmschemefetch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "client/config/answerwaits.h"
#include "client/config/configchannel.h"
#include "client/config/confighelpers.h"
#include "client/shell/clientconfig.h"
#include "logic/core/records/records.h"
#include "model/datastore/datacenter.h"

using namespace qel::config;

namespace {

const char* PartFileName(int part)
{
    switch (part) {
        case 1:
            return "global.xml";
        case 2:
            return "enable.xml";
        case 3:
            return "link.xml";
        default:
            return nullptr;
    }
}

// Returns 0 for a name that is no part. The loop stays within 1 to 3, where PartFileName is never
// null.
int PartOfFileName(const char* name)
{
    for (int part = 1; part <= 3; ++part) {
        if (std::strcmp(name, PartFileName(part)) == 0)
            return part;
    }
    return 0;
}

// The document of a part parsed from text (empty text: an empty document) and handed to the store.
template <typename Document, typename Set>
int ParseInto(const char* text, Set set)
{
    // The document belongs to the unique_ptr until it has parsed, then release() hands it to the
    // setter, which must take ownership. After a failed parse it is freed here and the setter is
    // not called.
    auto document = std::make_unique<Document>();
    const int parsed = text[0] == '\0' ? 0 : document->ParseString(text);
    if (parsed == 0)
        set(document.release());
    return parsed;
}

}  // namespace

int CAlarmSchemeFetch::PartState(uint32_t key)
{
    std::lock_guard lock(lock_);
    auto it = partStates_.find(key);
    return it == partStates_.end() ? 0 : it->second;
}

int CAlarmSchemeFetch::Progress(uint32_t schemeId)
{
    std::lock_guard lock(lock_);
    auto it = progress_.find(schemeId);
    return it == progress_.end() ? 0 : it->second;
}

void CAlarmSchemeFetch::Reset(uint32_t schemeId)
{
    if (CDataCenter* store = channel_.Store())
        store->RemoveSchemeDocuments(static_cast<int32_t>(schemeId));
    std::lock_guard lock(lock_);
    for (uint32_t part = 1; part <= 3; ++part)
        partStates_.erase(schemeId * 10 + part);
    progress_.erase(schemeId);
}

// A result of 0 is not only failure: a part already asked for also gives 0 until its scheme is
// reset. Keys join scheme and part, so scheme 12, part 3 is 123.
int CAlarmSchemeFetch::Fetch(uint32_t schemeId, int part, bool wait, bool showErrors)
{
    if (schemeId == 0)
        return 0;
    const uint32_t key = schemeId * 10 + static_cast<uint32_t>(part);
    uint32_t otherScheme = 0;
    {
        std::lock_guard lock(lock_);
        if (!partStates_.empty()) {
            if (partStates_.count(key) != 0)
                return 0;
            // Dividing the first key by 10 gives the scheme the kept parts belong to: 123 / 10 =
            // 12.
            if (partStates_.begin()->first / 10 != schemeId)
                otherScheme = partStates_.begin()->first / 10;
        }
    }
    // Reset locks lock_ itself and std::mutex is not recursive, so this call has to stay outside
    // the locked blocks.
    if (otherScheme != 0)
        Reset(otherScheme);
    bool first = false;
    {
        std::lock_guard lock(lock_);
        partStates_[key] = 1;
        auto it = progress_.find(schemeId);
        // A scheme starts at 31: three parts outstanding, one asked. Each further request adds 1
        // and each answer takes 10 off. Asking and answering in turn gives 31, 21, 22, 12, 13, 3,
        // and tens of 0 mean complete.
        int value = 31;
        if (it != progress_.end())
            value = (it->second / 10) * 10 + it->second % 10 + 1;
        progress_[schemeId] = value;
        first = value % 10 == 1;
    }
    if (first) {
        char line[512];
        std::snprintf(line, sizeof(line), channel_.Context().Tr("Fetching alarm scheme:%s ").c_str(),
                      channel_.SchemeName(schemeId).c_str());
        channel_.AddInfoLine(line);
    }
    const char* file = PartFileName(part);
    if (file == nullptr)
        return 0;
    LOGIC_COMMAND command = NewCommand(LOT_Cms_LoadData);
    records::CmsDataFile{.fileName = std::to_string(schemeId) + "-" + file}.Write(command);
    if (!wait) {
        channel_.Send(command);
        return 1;
    }
    // Set before sending: OnAnswer keeps an answer only while this flag is set, so a quick answer
    // would otherwise be lost and the wait would run into its time-out.
    waits_.SetWaiting(true);
    channel_.Send(command);
    LOGIC_COMMAND answer{};
    const bool came = waits_.Wait(command.seq, channel_.TimeOutOf(TO_Get_Alarm_Cfg), &answer);
    waits_.SetWaiting(false);
    if (came && answer.result == LR_OK)
        return 1;
    if (showErrors)
        channel_.ShowBox(came ? "Failed to get alarm config!" : "Timeout to get alarm config!", kStyleExclamation);
    return 0;
}

int32_t CAlarmSchemeFetch::StorePart(uint32_t schemeId, int part, const char* text)
{
    CDataCenter* store = channel_.Store();
    const auto id = static_cast<int32_t>(schemeId);
    int parsed = -1;
    switch (part) {
        case 1:
            parsed = ParseInto<XMLAlarmGlobalParser>(
                text, [&](XMLAlarmGlobalParser* document) { store->SetSchemeAlarmGlobal(id, document); });
            break;
        case 2:
            parsed = ParseInto<XMLAlarmEnableParser>(
                text, [&](XMLAlarmEnableParser* document) { store->SetSchemeAlarmEnable(id, document); });
            break;
        default:
            parsed = ParseInto<XMLAlarmLinkParser>(
                text, [&](XMLAlarmLinkParser* document) { store->SetSchemeAlarmLink(id, document); });
            break;
    }
    return parsed == 0 ? 0 : LR_BAD_ANSWER;
}

// Takes one part off the tens and leaves the units: 23 becomes 13 and gives false, 13 becomes 3
// and gives true. A part with no entry, as after a Reset, changes nothing.
bool CAlarmSchemeFetch::MarkAnswered(uint32_t schemeId, int part)
{
    std::lock_guard lock(lock_);
    auto state = partStates_.find(schemeId * 10 + static_cast<uint32_t>(part));
    if (state == partStates_.end())
        return false;
    state->second = 2;
    auto progress = progress_.find(schemeId);
    if (progress == progress_.end())
        return false;
    progress->second -= 10;
    return progress->second / 10 == 0;
}

// The answer is taken by value because its result is rewritten: a waiting Fetch then sees a
// missing file or a document that does not parse as a failure.
void CAlarmSchemeFetch::OnAnswer(LOGIC_COMMAND answer)
{
    CDataCenter* store = channel_.Store();
    if (answer.result == LR_OK && store != nullptr) {
        SERVER_FILE_BODY body;
        const records::CmsDataFile loaded = records::CmsDataFile::Read(answer);
        if (store->GetServerFileData(loaded.fileKey, &body) != 0) {
            answer.result = 1;
        } else {
            // "<scheme id>-<part file>"
            const char* name = loaded.fileName.c_str();
            const char* dash = std::strchr(name, '-');
            // For "12-link.xml" strtoul stops at the dash and gives 12, and the text after the
            // dash gives part 3. Without a dash, or with 16 or more characters before it, the part
            // is 0 and nothing is stored.
            const uint32_t schemeId = dash != nullptr ? static_cast<uint32_t>(std::strtoul(name, nullptr, 10)) : 0;
            const int part = dash != nullptr && dash - name < 16 ? PartOfFileName(dash + 1) : 0;
            if (part != 0) {
                answer.result = StorePart(schemeId, part, body.data != nullptr ? body.data.get() : "");
                // MarkAnswered stands first so that it runs for a part that failed to parse too;
                // otherwise the scheme's count would stay too high.
                if (MarkAnswered(schemeId, part) && answer.result == LR_OK) {
                    const std::string name = channel_.SchemeName(schemeId);
                    if (!name.empty()) {
                        char line[512];
                        std::snprintf(line, sizeof(line),
                                      channel_.Context().Tr("alarm scheme:%s fetch success").c_str(), name.c_str());
                        channel_.AddInfoLine(line);
                    }
                }
            }
            // The raw file is removed whether or not its name was a part; what remains is the
            // parsed document.
            store->RemoveServerFileData(loaded.fileKey);
        }
    }
    if (waits_.Waiting())
        waits_.Keep(answer);
}
