// A site large enough that its organisation body outgrows the stream reader's first body buffer
// (and many times its stream buffer), as the simulated CMS serves it: the body arrives whole
// through the stream reader in receive-buffer pieces and parses into every device and channel.
// (The login of a site of 44,000 devices runs in bench/login_bench; it takes too long for the
// test suite.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "protocol/rud/rudmessage.h"
#include "protocol/stream/ccmdstreamparser.h"
#include "tools/simplatform/orggenerator.h"

namespace {

class BodyCollector : public ICmdListener {
public:
    int onLargeMessage(int32_t, int32_t, RUDMessage* message, char* body) override
    {
        operations.push_back(message->header.operation);
        bodies.emplace_back(body, static_cast<size_t>(message->Http().contentLength));
        return 0;
    }
    int onParseError(int32_t, int32_t, int32_t code) override
    {
        errors.push_back(code);
        return 0;
    }
    std::vector<int32_t> operations;
    std::vector<std::string> bodies;
    std::vector<int32_t> errors;
};

TEST(LargeSite, OrganisationPastTheReaderBuffersArrivesWholeAndParses)
{
    OrgShape shape;
    shape.departments = 30;
    shape.devicesPerDepartment = 100;
    shape.channelsPerDevice = 10;
    shape.deviceUser = "admin";
    shape.devicePassword = "secret";
    const std::string document = GenerateOrganisationXml(1, shape);
    ASSERT_GT(document.size(), static_cast<size_t>(CCmdStreamParser::kInitialBodyCapacity));
    ASSERT_LT(document.size(), static_cast<size_t>(CCmdStreamParser::kDefaultMaxBodySize));

    {
        // The answer to the organisation fetch, fed as the CMS connection receives it.
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(document.size()) +
                                   "\r\nRUD_Asynch:version=1.0.0.0&operation=cuGetFile&session=1&sequence=3&unit=CMS"
                                   "&id=2\r\n\r\n" +
                                   document;
        BodyCollector collector;
        CCmdStreamParser parser(&collector);
        for (size_t at = 0; at < answer.size(); at += CCmdStreamParser::kFeedPiece) {
            const size_t piece = std::min<size_t>(CCmdStreamParser::kFeedPiece, answer.size() - at);
            parser.Feed(answer.data() + at, static_cast<int>(piece));
        }
        EXPECT_TRUE(collector.errors.empty());
        ASSERT_EQ(collector.bodies.size(), 1u);
        EXPECT_TRUE(collector.bodies[0] == document);
    }

    RUDOrganization org;
    ASSERT_EQ(org.Parse(document.data(), document.size()), 0);
    int devices = 0;
    int channels = 0;
    for (RUDDepartment* d = org.GetFirstDepartment(); d != nullptr; d = org.GetNextDepartment()) {
        for (RUDDevice* device = d->GetFirstDevice(); device != nullptr; device = d->GetNextDevice()) {
            ++devices;
            for (RUDChannel* c = device->GetFirstChannel(); c != nullptr; c = device->GetNextChannel())
                ++channels;
        }
    }
    EXPECT_EQ(devices, 3000);
    EXPECT_EQ(channels, 30000);
    const RUDDevice* last = org.FindDepartment(30)->FindDevice("dev1_3000");
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->title.c_str(), "Encoder 1-3000");
    EXPECT_STREQ(last->GetChannel(9)->id.c_str(), "ch1_3000_10");
    EXPECT_STREQ(last->user.c_str(), "admin");
}

}  // namespace
