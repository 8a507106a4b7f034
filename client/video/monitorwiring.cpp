/*
 * Passes commands, texts, database access and window updates to whichever collaborators are set at
 * the moment of a call. Pointers are tested before use, so an unset one turns the call into
 * nothing or into a default answer. Commands and texts try the main window first and then the
 * context's Ui(), which may itself be null. SendStop builds a request with the control's render
 * handle and hands it to Send.
 */
#include "client/video/monitorwiring.h"

#include <memory>

#include "client/localdb/localdatabase.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/uidepfun.h"
#include "client/shell/userdatabase.h"
#include "client/video/drelmarctrl.h"
#include "client/video/monitorhandlerparts.h"
#include "logic/core/records/liverecords.h"
#include "model/datastore/datacenter.h"

int MonitorWiring::Send(LOGIC_COMMAND& command) const
{
    if (main != nullptr) {
        return main->SendCommand(command);
    }
    CUIDepFun* ui = context != nullptr ? context->Ui() : nullptr;
    return ui != nullptr ? ui->SendCommand(command) : -1;
}

void MonitorWiring::ShowNotice(const std::string& text) const
{
    if (main != nullptr) {
        main->ShowNotice(text);
    } else if (CUIDepFun* ui = context != nullptr ? context->Ui() : nullptr) {
        ui->ShowNotice(text);
    }
}

void MonitorWiring::AddInfoText(const std::string& text) const
{
    if (main != nullptr) {
        main->AddInfoText(text);
    } else if (CUIDepFun* ui = context != nullptr ? context->Ui() : nullptr) {
        ui->AddInfoText(text);
    }
}

CLocalDataBase* MonitorWiring::LocalDataBase() const
{
    if (localDataBase != nullptr)
        return localDataBase;
    // The pointer refers to an object inside the context's user database, so the caller must not
    // delete it or keep it longer than the context.
    return context != nullptr ? &context->UserDataBase().DataBase() : nullptr;
}

void MonitorWiring::SetState(int window, BOOL showBackground) const
{
    if (control != nullptr) {
        control->SetWindowState(window, showBackground);
    }
}

void MonitorWiring::Repaint(int window) const
{
    if (control != nullptr) {
        control->RepaintWindow(window);
    }
}

void MonitorWiring::ShowText(int window, const std::string& text, COLORREF colour) const
{
    if (control != nullptr) {
        control->SetWindowTextColor(window, text, colour);
    }
}

void MonitorWiring::KillMainTimer(int window) const
{
    if (main != nullptr) {
        main->KillTimer(static_cast<UINT_PTR>(window));
    }
}

bool MonitorWiring::IsIpcCamera(const std::string& cameraId, int isDevice) const
{
    if (store == nullptr) {
        return isDevice != 0;
    }
    auto device = std::make_unique<DEVICE_INFO>();
    int32_t number = 0;
    if (store->ResolveDeviceOrChannel(cameraId.c_str(), device.get(), &number) != 0) {
        // An id the store cannot resolve is judged by the caller's flag, just as when there is no
        // store.
        return isDevice != 0;
    }
    // Both tests are needed: an id that resolves to an IPC but differs from its device id, as a
    // channel's does, gives false.
    return device->deviceType == DEVICE_TYPE_IPC && cameraId == device->deviceId;
}

// The result of Send is dropped, so 0 says that a camera id was given and a request was built, not
// that the request went out.
int MonitorWiring::SendStop(int32_t code, const std::string& cameraId, int streamType, int window, int32_t slot1) const
{
    if (cameraId.empty()) {
        return -1;
    }
    LOGIC_COMMAND c = monitorparts::NewCommand(code, LK_REQUEST);
    // Without a control the render handle is 0, while windowIndex still names the window.
    records::LiveWindow{.remove = slot1,
                        .streamType = streamType,
                        .window = control != nullptr ? control->GetRenderHandle(window) : 0,
                        .cameraId = cameraId,
                        .windowIndex = window}
        .Write(c);
    Send(c);
    return 0;
}
