// CXmlMsgDoc reads the XML bodies a server sends, long ones included.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/xml/cxmlmsgdoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer's bytes have no terminating zero; the copy adds one before loadString takes a
    // plain pointer.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CXmlMsgDoc doc;
    try {
        doc.loadString(text.c_str());
        const char* root = doc.hasChild("result") ? "result" : "body";
        doc.enterChild(root);
        doc.getAttrValue("count");
    } catch (const std::string&) {
    }
    // Each stage has its own try block, so a string thrown in one still lets the next run on the
    // same document.
    try {
        doc.enterChild("plan");
        do {
            doc.getAttrValue("name");
            doc.getInt("n");
        } while (doc.nextSibling("plan"));
        doc.leaveChild();
    } catch (const std::string&) {
    }
    try {
        // Eight bytes, so longer values meet the size limit.
        char buffer[8];
        doc.getStringToBuffer("status", buffer, sizeof(buffer));
        doc.getUInt("status");
        doc.setString("status", "1");
        std::string out;
        doc.saveString(out, 0, 0);
    } catch (const std::string&) {
    }
    return 0;
}
