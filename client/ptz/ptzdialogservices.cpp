/*
 * Resolves the selected window's record and its camera's running cruise through the panel's
 * callbacks, giving null or 0 when a needed service is absent.
 */
#include "client/ptz/ptzdialogservices.h"

#include "client/video/wndvideoinfo.h"
#include "model/datastore/datacenter.h"

WND_VIDEO_INFO* SelectedWindowRecord(const PtzDialogServices& services, int* window)
{
    if (!services.selectedWindow || !services.windowRecord)
        return nullptr;
    const int selected = services.selectedWindow();
    // Written before the range check, so a caller may receive -1 or 36 together with a null
    // record.
    if (window != nullptr)
        *window = selected;
    if (selected < 0 || selected > 35)
        return nullptr;
    return services.windowRecord(selected);
}

int32_t RunningCruiseOf(const PtzDialogServices& services, const std::string& cameraId)
{
    CDataCenter* store = services.dataStore ? services.dataStore() : nullptr;
    return store != nullptr ? store->RunningCruise(cameraId.c_str()) : 0;
}
