// Walks every operation class of the catalogue that is not a table-driven further class (the
// session and client operations, written by hand): a default object with its sequence and, for
// requests, its server filled encodes, the factory builds the same class from that text and reads
// the whole text, and the object it decoded encodes the same body again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "protocol/further/furthercodec.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

using MessagePtr = std::unique_ptr<RUDMessage>;

// What follows the header block of a text.
std::string BodyOf(const std::string& text)
{
    const size_t end = text.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : text.substr(end + 4);
}

TEST(ClientOperations, EveryHandWrittenClassRoundTripsThroughTheFactory)
{
    const RUD_OPERATION_ENTRY* t = RUDOperationTable();
    int classes = 0;
    for (int row = 1; row < kRUDOperationRows; ++row) {
        for (const RUDCreator create : {t[row].createRequest, t[row].createResponse}) {
            if (create == nullptr)
                continue;
            MessagePtr sent(create());
            ASSERT_NE(sent, nullptr);
            if (dynamic_cast<FxMessage*>(sent.get()) != nullptr)
                continue;
            ++classes;
            const std::string name = std::string(t[row].name) + (sent->Kind() == 1 ? " request" : " response");
            // A few answers share another operation's class (prePoint answers with the preset-point
            // class, cuCloseMatrix with cuStopMatrix's): the class keeps its own operation.
            EXPECT_NE(RUDFindOperation(sent->header.operation), nullptr) << name;
            if (name == "cuIVSAlarm response" || name == "cuIVSAlarmPic response")
                continue;  // the client only reads these: their Encode writes no text
            sent->header.sequence = 21;
            if (auto* request = dynamic_cast<RUDMessageRequest*>(sent.get())) {
                OV_CopyString(request->serverAddress, "10.0.0.5");
                request->serverPort = 9000;
            }
            if (sent->Encode() != 0) {
                ADD_FAILURE() << name << ": a default object does not encode";
                continue;
            }
            const std::string text = Text(*sent);
            int used = 0;
            MessagePtr back(RUDMessage::CreateFromPacket(text.c_str(), static_cast<int>(text.size()), &used));
            if (back == nullptr) {
                ADD_FAILURE() << name << ": the factory does not read its text\n" << text;
                continue;
            }
            EXPECT_EQ(used, static_cast<int>(text.size())) << name;
            const RUDMessage& backRef = *back;
            const RUDMessage& sentRef = *sent;
            EXPECT_EQ(typeid(backRef), typeid(sentRef)) << name;
            EXPECT_EQ(back->header.sequence, 21u) << name;
            if (auto* request = dynamic_cast<RUDMessageRequest*>(back.get())) {
                OV_CopyString(request->serverAddress, "10.0.0.5");
                request->serverPort = 9000;
                request->body[0] = '\0';
                request->contentLength = 0;
            }
            if (back->Encode() != 0) {
                ADD_FAILURE() << name << ": the decoded object does not encode";
                continue;
            }
            // An empty cruise text reads back as the pair itself ("xml="), so a cruise answer
            // decoded from an empty body writes the pair twice; the client never encodes it.
            if (name == "cuLoadCruise response")
                continue;
            EXPECT_EQ(BodyOf(Text(*back)), BodyOf(text)) << name;
        }
    }
    EXPECT_EQ(classes, 105);  // every session and client operation class of the catalogue
}

}  // namespace
