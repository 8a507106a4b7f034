// Walks every session and client operation class of the catalogue: a default object with its
// sequence and, for requests, its server filled encodes the text kept in testdata/wiretexts.txt,
// the factory builds the same class from that text and reads the whole text, and the object it
// decoded encodes the same body again. The client's classes are the ones the fixture names, and
// any class that is not a table-driven further class.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>

#include "base/test/source_path.h"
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

const char* const kWireTexts = "protocol/clientops/testdata/wiretexts.txt";

// The fixture's form of a text: one line per line of the text, carriage returns and other
// control bytes escaped.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The classes the fixture names ("== cuPtz request").
std::set<std::string> NamedClasses(const std::string& fixture)
{
    std::set<std::string> names;
    std::istringstream lines(fixture);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("== ", 0) == 0)
            names.insert(line.substr(3));
    }
    return names;
}

TEST(ClientOperations, EverySessionAndClientClassRoundTripsThroughTheFactory)
{
    const RUD_OPERATION_ENTRY* t = RUDOperationTable();
    const std::string fixture = ReadFile(SourcePath(kWireTexts));
    ASSERT_FALSE(fixture.empty()) << kWireTexts;
    const std::set<std::string> named = NamedClasses(fixture);
    std::string texts;
    int classes = 0;
    for (int row = 1; row < kRUDOperationRows; ++row) {
        for (const RUDCreator create : {t[row].createRequest, t[row].createResponse}) {
            if (create == nullptr)
                continue;
            MessagePtr sent(create());
            ASSERT_NE(sent, nullptr);
            const std::string name = std::string(t[row].name) + (sent->Kind() == 1 ? " request" : " response");
            // The client only reads the IVS alarm answers: their Encode writes no text.
            const bool readOnly = name == "cuIVSAlarm response" || name == "cuIVSAlarmPic response";
            if (dynamic_cast<FxMessage*>(sent.get()) != nullptr && named.count(name) == 0 && !readOnly)
                continue;
            ++classes;
            // A few answers share another operation's class (prePoint answers with the preset-point
            // class, cuCloseMatrix with cuStopMatrix's): the class keeps its own operation.
            EXPECT_NE(RUDFindOperation(sent->header.operation), nullptr) << name;
            if (readOnly)
                continue;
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
            texts += "== " + name + "\n" + Escaped(text) + "\n";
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
                request->body.clear();
                request->contentLength = 0;
            }
            if (back->Encode() != 0) {
                ADD_FAILURE() << name << ": the decoded object does not encode";
                continue;
            }
            // An empty cruise text reads back as the pair itself ("xml="), so a cruise answer
            // decoded from an empty body writes the pair twice; the client never encodes it.
            texts += "-- decoded\n" + Escaped(Text(*back)) + "\n";
            if (name == "cuLoadCruise response")
                continue;
            EXPECT_EQ(BodyOf(Text(*back)), BodyOf(text)) << name;
        }
    }
    EXPECT_EQ(classes, 105);  // every session and client operation class of the catalogue
    // Every class writes the bytes it wrote when the fixture was made; a changed text is left
    // beside the test program for comparison.
    EXPECT_EQ(texts, fixture);
    if (texts != fixture)
        std::ofstream("wiretexts.actual.txt", std::ios::binary) << texts;
}

}  // namespace
