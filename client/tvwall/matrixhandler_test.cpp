/*
 * Runs the matrix handler against a real data store that holds one camera with two channels and
 * two decoders. A call adds a pending task to the store and then passes a command to the
 * configuration handler, whose sender is replaced by a lambda that records it in sent_. The tests
 * read the output bit, the decoder and the task id from the recorded command, then use that id to
 * find the pending task. The store's organization has to be set and its index rebuilt before a
 * camera or decoder is looked up.
 */
#include "client/tvwall/matrixhandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/config/confighandler.h"
#include "client/shell/clientconfig.h"
#include "client/shell/ownedcontext.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/cmsrecords.h"
#include "model/datastore/datacenter.h"
#include "model/documents/monitortask.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "model/organization/rudserver.h"

namespace {

// Channel ids are the device id, a dollar sign and the 0-based number, so NewDevice("cam", 2)
// gives cam$0 and cam$1. The tests address cameras by these ids.
RUDDevice* NewDevice(const char* id, int32_t channels)
{
    auto* device = new RUDDevice(nullptr);
    device->id.Set(id);
    device->type.Set("IPC");
    device->manufacturer.Set("hik");
    device->ip.Set("10.1.2.3");
    // The proxy test expects the address and this port joined by a colon in the item's text.
    device->port = 8000;
    device->channel = channels;
    for (int32_t n = 0; n < channels; ++n) {
        auto* channel = new RUDChannel(nullptr);
        channel->number = n;
        channel->id.Set((std::string(id) + "$" + std::to_string(n)).c_str());
        channel->camera.Set("2");
        device->AddChannel(n, channel);
    }
    return device;
}

RUDServer* NewDecoder(const char* id, int32_t channels)
{
    auto* decoder = new RUDServer(nullptr);
    decoder->id.Set(id);
    decoder->channel = channels;
    return decoder;
}

class MatrixHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* org = new RUDOrganization();
        RUDDevice* camera = NewDevice("cam", 2);
        org->AddDevice(camera->id.c_str(), camera);
        // With 4 and 2 channels, the outputs counted over both decoders are 1 to 4 on decA and 5
        // and 6 on decB.
        org->AddDecoder("decA", NewDecoder("decA", 4));
        org->AddDecoder("decB", NewDecoder("decB", 2));
        store_.SetOrganization(1, org);
        ASSERT_EQ(store_.RebuildOrganizationIndex(), 0);
        handler_->SetDataStore(&store_);
        handler_->SetContext(&context_.Context());
        CConfigHandler* config = context_.Context().ConfigHandler();
        // Both handlers work on the same store, so the pending task and the status bits can be
        // checked in store_ after a call.
        config->SetDataStore(&store_);
        // The command is copied, so a test can read it after the call has returned; 0 reports a
        // successful send.
        config->SetCommandSender([this](LOGIC_COMMAND& command) {
            sent_.push_back(command);
            return 0;
        });
        context_.Config().SetUseProxy(0);
    }
    void TearDown() override
    {
        // The sender captures the fixture and the store is a member of it, so both are unhooked
        // before the members are destroyed.
        CConfigHandler* config = context_.Context().ConfigHandler();
        config->SetCommandSender(nullptr);
        config->SetDataStore(nullptr);
    }
    // The pending task of the id, copied.
    MonitorTaskItem PendingItem(int32_t taskId)
    {
        // A failed ASSERT inside the lambda leaves only the lambda, so this zeroed item is what
        // the caller then gets.
        MonitorTaskItem copy{};
        store_.WithPendingDecoderTasks([&](XMLMonitorSchemeParser& scheme) {
            MonitorTask* task = scheme.FindTaskById(taskId);
            ASSERT_NE(task, nullptr);
            EXPECT_STREQ(task->name, "");
            ASSERT_NE(task->GetWindow(0), nullptr);
            MonitorTaskItem* item = task->GetWindow(0)->GetFirstItem();
            ASSERT_NE(item, nullptr);
            // The item is copied out because the scheme may be used only inside the callback,
            // while the store holds its lock.
            copy = *item;
            EXPECT_EQ(task->GetWindow(0)->GetNextItem(), nullptr);
        });
        return copy;
    }

    CDataCenter store_;
    // The configuration handler that submits the matrix output, the configuration and the matrix
    // handler are the test's own.
    CConfigHandler configHandler_;
    // The context reaches configHandler_ through this function; the handler is declared earlier,
    // so it outlives the context.
    OwnedClientContext context_{{.configHandler = [this] { return &configHandler_; }}};
    // Declared after the store and the context it points to, so it is destroyed before them.
    std::unique_ptr<CMatrixHandler> handler_ = std::make_unique<CMatrixHandler>();
    std::vector<LOGIC_COMMAND> sent_;
    OwnedClientContext bare_;  // no handlers
};

TEST_F(MatrixHandlerTest, ACameraOnADecoderChannelBecomesAOneItemTaskAndAMatrixOutput)
{
    DEVICE_INFO device{};
    ASSERT_EQ(store_.GetDeviceInfo("cam", &device), 0);
    struct Case {
        const char* id;
        const char* decoder;
        int channel;
        int result;
        int32_t bit;
        int32_t number;
    };
    // The bit is 1 shifted left by the channel modulo 32: channel 2 gives 4, and channel 33 leaves
    // 1, which gives 2.
    const Case cases[] = {
        {"cam$1", "decA", 2, 0, 4, 1},   // a channel: its number
        {"cam", "decB", 0, 0, 1, 0},     // a device: number 0
        {"cam$0", "decA", 33, 0, 2, 0},  // the channel counts modulo 32
        {"nope", "decA", 0, -1, 0, 0},   // unknown camera
        {"cam$0", "decX", 0, -1, 0, 0},  // unknown decoder
    };
    for (const Case& c : cases) {
        sent_.clear();
        ASSERT_EQ(handler_->SendToDecoder(c.id, c.decoder, c.channel), c.result) << c.id;
        if (c.result != 0) {
            EXPECT_TRUE(sent_.empty()) << c.id;
            continue;
        }
        ASSERT_EQ(sent_.size(), 1u) << c.id;
        const LOGIC_COMMAND& command = sent_[0];
        EXPECT_EQ(command.id, LOT_Cms_StartMatrix);
        const records::CmsStartMatrix start = records::CmsStartMatrix::Read(command);
        EXPECT_EQ(start.outputs, c.bit) << c.id;
        EXPECT_EQ(start.decoderId, c.decoder);
        EXPECT_EQ(start.project, "");
        // The task id in the command is what ties it to the pending task.
        const MonitorTaskItem item = PendingItem(start.taskId);
        EXPECT_STREQ(item.channelId, c.id);
        EXPECT_EQ(item.streamType, 1);
        EXPECT_EQ(item.stayTime, 10);
        EXPECT_EQ(item.preset, -1);
        EXPECT_STREQ(item.deviceId, "cam");
        EXPECT_EQ(item.number, c.number);
        EXPECT_EQ(item.deviceType, device.manufacturer);
        EXPECT_STREQ(item.text, "");  // no proxy
        // Two cases use decA, so the mask looks only at the bit of the current case.
        EXPECT_EQ(store_.GetStatusBits(c.decoder) & c.bit, c.bit);
    }
}

TEST_F(MatrixHandlerTest, TheProxySettingPutsTheDeviceAddressInTheItem)
{
    // The setting changes after SetContext and still counts, since the handler reads it when it
    // sends.
    context_.Config().SetUseProxy(1);
    ASSERT_EQ(handler_->SendToDecoder("cam$0", "decA", 0), 0);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_STREQ(PendingItem(records::CmsStartMatrix::Read(sent_[0]).taskId).text, "10.1.2.3:8000");
}

TEST_F(MatrixHandlerTest, WithoutAConfigurationHandlerNothingIsSubmitted)
{
    // Covers both ways to have no configuration handler: no context, and a context without one.
    // The camera and decoder are valid, so the -1 comes from the missing handler, and no command,
    // status bit or pending task may remain.
    for (const ClientContext* context : {static_cast<const ClientContext*>(nullptr), &bare_.Context()}) {
        handler_->SetContext(context);
        EXPECT_EQ(handler_->SendToDecoder("cam$0", "decA", 0), -1);
        EXPECT_EQ(handler_->SendToOutput(1, "cam$0"), -1);
    }
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(store_.GetStatusBits("decA"), 0);
    store_.WithPendingDecoderTasks([](XMLMonitorSchemeParser& scheme) { EXPECT_EQ(scheme.GetFirstTask(), nullptr); });
}

TEST_F(MatrixHandlerTest, TwoCallsGiveConsecutiveTaskIds)
{
    ASSERT_EQ(handler_->SendToDecoder("cam$0", "decA", 0), 0);
    ASSERT_EQ(handler_->SendToDecoder("cam$1", "decA", 1), 0);
    ASSERT_EQ(sent_.size(), 2u);
    // Compares the two ids with each other, so the test doesn't depend on where the numbering
    // starts.
    EXPECT_EQ(records::CmsStartMatrix::Read(sent_[1]).taskId, records::CmsStartMatrix::Read(sent_[0]).taskId + 1);
}

TEST_F(MatrixHandlerTest, OutputsAreCountedOverAllDecoders)
{
    struct Case {
        int output;
        int result;
        const char* decoder;
        int32_t bit;
    };
    // Output 5 less the 4 channels of decA is the first channel of decB, bit 1. Output 7 is past
    // the total of 6, and 0 and negative numbers are refused because counting starts at 1.
    const Case cases[] = {{1, 0, "decA", 1}, {4, 0, "decA", 8}, {5, 0, "decB", 1}, {6, 0, "decB", 2},
                          {7, -1, "", 0},    {0, -1, "", 0},    {-3, -1, "", 0}};
    for (const Case& c : cases) {
        sent_.clear();
        ASSERT_EQ(handler_->SendToOutput(c.output, "cam$0"), c.result) << c.output;
        if (c.result != 0) {
            EXPECT_TRUE(sent_.empty());
            continue;
        }
        ASSERT_EQ(sent_.size(), 1u);
        EXPECT_EQ(records::CmsStartMatrix::Read(sent_[0]).decoderId, c.decoder);
        EXPECT_EQ(records::CmsStartMatrix::Read(sent_[0]).outputs, c.bit);
    }
    // The output is valid here, so the refusal is due to the camera.
    EXPECT_EQ(handler_->SendToOutput(1, "unknown"), -1);
}

}  // namespace
