// The file and user-data answers come from the CMS: the cuLoadData pair text with its stated
// size, and the file operations' messages as the packet factory decodes them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/clientops2/fileops.h"
#include "protocol/rud/rudmessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // First byte: how much of the text ParseBody is told about; no terminator follows the bytes.
    const size_t told = data[0] % 4 == 0 ? size - 1 : (size - 1) * data[0] / 255;
    std::vector<char> text(data + 1, data + size);
    CFLCULoadDataResponse load;
    load.ParseBody(text.data(), static_cast<int>(told));
    load.ParseBody(text.data(), static_cast<int>(told));  // a second parse replaces the first

    // The same bytes as a body of each file operation's messages.
    static const char* const kOperations[] = {"cuGetFile", "cuQueryFile", "cuLoadData", "cuSaveData",
                                              "cuUploadMonitorPlay"};
    const std::string body(text.begin(), text.end());
    const char* op = kOperations[data[0] % 5];
    const std::string head =
        std::string(data[0] & 0x80 ? "HTTP/1.1 200 OK" : "GET http://a:1/x?id=1&filename=y HTTP/1.1") +
        "\r\nContent-Length: " + std::to_string(data[0] & 0x40 ? body.size() + 3 : body.size()) +
        "\r\nRUD_Asynch:operation=" + op + "&sequence=1\r\n\r\n";
    const std::string wire = head + body;
    int used = 0;
    std::unique_ptr<RUDMessage> m(RUDMessage::CreateFromPacket(wire.c_str(), static_cast<int>(wire.size()), &used));
    if (auto* answer = dynamic_cast<CFLCULoadDataResponse*>(m.get()))
        answer->ParseBody(answer->getBody(), answer->contentLength);
    return 0;
}
