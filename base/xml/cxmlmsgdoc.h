// A cursor over a TinyXML document for building and reading message bodies: a current element
// and a stack of the elements above it, so a message class can walk into a child, read or write
// its items (child elements holding one text) and attributes, and walk back out.
//
// Every misuse and every missing element or attribute throws a std::string naming what was
// missing; the cursor and stack are then as before the failing step. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlNode;

class CXmlMsgDoc {
public:
    CXmlMsgDoc();
    ~CXmlMsgDoc();
    CXmlMsgDoc(const CXmlMsgDoc&) = delete;
    CXmlMsgDoc& operator=(const CXmlMsgDoc&) = delete;

    // Opening: exactly once, by one of these two.
    void newDocument(const char* version, const char* encoding, const char* standalone);
    void loadString(const char* xml);
    // Prints the document; tries five sizes from initial to largest (below 1: 5120; 0 or less:
    // 10485760) and throws "saveString failed" when it fits none.
    void saveString(std::string& dest, int initialSize, int largestSize);

    void enterChild(const char* name);
    bool nextSibling(const char* name);
    void leaveChild();
    void addChild(const char* name);
    bool hasChild(const char* name);

    std::string getAttrValue(const char* name);
    void setAttrValue(const char* name, const char* value);
    void setAttrInt(const char* name, int32_t value);

    std::string getString(const char* item);
    void getStringToBuffer(const char* item, char* buffer, size_t size);
    void setString(const char* item, const char* value);
    int32_t getInt(const char* item);
    void setInt(const char* item, int32_t value);
    uint32_t getUInt(const char* item);
    void setUInt(const char* item, uint32_t value);

private:
    void requireOpen() const;
    static void requireItem(const char* item);
    // The item's text for the int readers.
    std::string numberText(const char* item);

    TiXmlNode* current_ = nullptr;   // none: the walk stands at the document level
    std::vector<TiXmlNode*> stack_;  // the elements that were current before each step in
    std::unique_ptr<TiXmlDocument> document_;
    bool opened_ = false;
};
