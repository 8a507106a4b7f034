/*
 * Stores the TV-wall organisations and hands the alarm-link document over as text, so that its
 * reader never touches the document itself.
 */
#include "client/shell/tvwalldocuments.h"

#include <string>
#include <utility>
#include <vector>

#include "model/organization/tvwallorganization.h"

int CTvWallDocuments::SetTvWallOrganization(int key, std::unique_ptr<TVWallOrganization> organization)
{
    return organizations_.Set(key, std::move(organization));
}

void CTvWallDocuments::PublishTvWallMission(int32_t missionId)
{
    // The document has no size limit of its own: the buffer grows until the text fits.
    std::string text;
    // Tries 64 KB, then four times as much each round up to 64 MB, serialising from the start each
    // time.
    for (int size = 64 * 1024; size <= 64 * 1024 * 1024; size *= 4) {
        std::vector<char> buffer(static_cast<size_t>(size));
        int length = 0;
        if (alarmLinks_.ToString(buffer.data(), size, &length) == 0) {
            text.assign(buffer.data(), static_cast<size_t>(length));
            break;
        }
    }
    // Without text the mission is published as 0, so an id never goes out without its document,
    // and the former mission is still replaced.
    if (text.empty())
        missionId = 0;
    links_.PublishMission(missionId, std::move(text));
}
