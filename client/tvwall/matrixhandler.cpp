/*
 * Puts one camera on a decoder output by building a one-window monitor task and sending its id to
 * the decoder. SendToDecoder takes a decoder id and channel, SendToOutput a running output number;
 * both reduce these to a decoder id and a channel bit and pass them to SendCameraTask. Tree nodes
 * are read only inside the data store's callbacks, and copies are carried out of them.
 */
#include "client/tvwall/matrixhandler.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "client/config/confighandler.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/logicmodules.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/documents/monitortask.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudserver.h"

namespace {

constexpr int32_t kMainStream = 1;
constexpr int32_t kStaySeconds = 10;
constexpr int32_t kNoPreset = -1;

}  // namespace

CMatrixHandler* CMatrixHandler::GetInstance()
{
    // The lock covers only the creation of the instance, not later calls on it.
    static std::mutex lock;
    static CMatrixHandler* instance = nullptr;
    std::lock_guard guard(lock);
    if (instance == nullptr)
        instance = new CMatrixHandler();
    return instance;
}

CDataCenter* CMatrixHandler::Store() const
{
    // A store set directly wins over the one of the context's current logic module.
    if (store_ != nullptr)
        return store_;
    if (context_ == nullptr)
        return nullptr;
    CLogicMdl* logic = context_->LogicModules().GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

int CMatrixHandler::SendToDecoder(const std::string& id, const std::string& decoderId, int channel)
{
    CDataCenter* store = Store();
    if (store == nullptr)
        return -1;
    DEVICE_INFO device{};
    int32_t number = 0;
    if (store->ResolveDeviceOrChannel(id.c_str(), &device, &number) != 0)
        return -1;
    DECODER_INFO decoder{};
    if (store->GetDecoderInfo(decoderId.c_str(), &decoder) != 0)
        return -1;
    // One bit stands for one channel, and the remainder keeps the shift below 32: channel 3 gives
    // 8, channel 33 gives 2.
    const uint32_t bit = 1u << (static_cast<uint32_t>(channel) % 32u);
    return SendCameraTask(id, device, number, decoder.decoderId, bit);
}

int CMatrixHandler::SendToOutput(int output, const std::string& id)
{
    CDataCenter* store = Store();
    // Outputs count from 1: 0 or a negative number names no output (the data store would map it
    // onto the first decoder's last bit).
    if (store == nullptr || output < 1)
        return -1;
    DEVICE_INFO device{};
    int32_t number = 0;
    if (store->ResolveDeviceOrChannel(id.c_str(), &device, &number) != 0)
        return -1;
    // The decoder's id is copied under the index lock: a rebuild frees the node it is read from.
    std::string decoderId;
    uint32_t bit = 0;
    store->WithResidentTree([&](RUDOrganization&) {
        RUDServer* decoder = nullptr;
        if (store->FindDecoderChannel(output, &decoder, &bit) == 0 && decoder != nullptr)
            decoderId = decoder->id.c_str();
    });
    // An empty id means that no decoder was found for the output.
    if (decoderId.empty())
        return -1;
    // Called after the callback has ended, because SendCameraTask may enter the index lock itself
    // through WithDevice.
    return SendCameraTask(id, device, number, decoderId, bit);
}

int CMatrixHandler::SendCameraTask(const std::string& id, const DEVICE_INFO& device, int32_t number,
                                   const std::string& decoderId, uint32_t bit)
{
    CConfigHandler* config = context_ != nullptr ? context_->ConfigHandler() : nullptr;
    if (config == nullptr)
        return -1;
    CDataCenter* store = Store();
    if (store == nullptr)
        return 0;
    std::string address;
    // context_ needs no further check: config could not be set without it.
    if (context_->Config().UseProxy() != 0) {
        // The node is read under the index lock: a rebuild frees the tree it belongs to.
        store->WithDevice(device.deviceId, [&](const DEVICE_INFO& current) {
            // Without a node the address stays empty and the item's text is left as AddItem made
            // it.
            if (current.node == nullptr)
                return;
            char text[300];
            std::snprintf(text, sizeof(text), "%s:%" PRId32, current.node->ip.c_str(), current.node->port);
            address = text;
        });
    }
    // Stays -1 on every early return in the callback, so an incomplete task is not sent.
    int32_t taskId = -1;
    store->WithPendingDecoderTasks([&](XMLMonitorSchemeParser& scheme) {
        MonitorTask* task = scheme.AddTask("", 1);
        if (task == nullptr)
            return;
        task->CreateWindows(1);
        MonitorTaskWindow* window = task->GetWindow(0);
        if (window == nullptr)
            return;
        MonitorTaskItem* item = window->AddItem(id.c_str(), kMainStream, kStaySeconds, kNoPreset);
        if (item == nullptr)
            return;
        // The device id and channel number come from the resolved device, while AddItem got the
        // caller's id.
        std::snprintf(item->deviceId, sizeof(item->deviceId), "%s", device.deviceId);
        item->number = number;
        item->deviceType = device.manufacturer;
        if (!address.empty())
            std::snprintf(item->text, sizeof(item->text), "%s", address.c_str());
        // Set last, once the item is filled. Only the id leaves the callback, not a pointer into
        // the scheme.
        taskId = task->id;
    });
    if (taskId < 0)
        return 0;
    // The cast keeps the bit pattern, so bit 31 goes out as -2147483648.
    config->SendMatrixOutput(decoderId, static_cast<int32_t>(bit), taskId);
    return 0;
}
