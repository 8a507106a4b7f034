/*
 * Builds, reads and writes an XML document through a cursor over a TinyXML tree. newDocument or
 * loadString opens it, and the calls that use the tree throw before that. current_ is the node the
 * cursor stands on, null at document level, and stack_ holds the elements above it, so enterChild
 * and addChild go down and leaveChild comes back up. Attribute calls work on current_ itself,
 * while item calls work on its direct child of the given name. Failures are thrown as text, but
 * hasChild and nextSibling answer a missing name with false.
 */
#include "base/xml/cxmlmsgdoc.h"

#include <tinyxml.h>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "base/text/ctextstream.h"
#include "base/xml/xmlsafeparse.h"

namespace {

// The name is put straight after the text, so callers end the text with "=" or pass the name
// first, as in "item not found". Being noreturn, it lets getAttrValue end in a throw without a
// return value.
[[noreturn]] void Throw(const char* text, const char* name = nullptr)
{
    CTextStream s;
    s.appendText(text);
    if (name != nullptr)
        s.appendText(name);
    throw s.str();
}

// Finds the first direct child element of that name; deeper elements are not searched.
TiXmlElement* ChildOf(TiXmlNode* parent, const char* name)
{
    return parent == nullptr ? nullptr : parent->FirstChildElement(name);
}

}  // namespace

CXmlMsgDoc::CXmlMsgDoc() : document_(std::make_unique<TiXmlDocument>()) {}

CXmlMsgDoc::~CXmlMsgDoc() = default;

void CXmlMsgDoc::requireOpen() const
{
    if (!opened_)
        Throw("xml doc is not opened");
}

void CXmlMsgDoc::requireItem(const char* item)
{
    if (item == nullptr)
        Throw("item name is NULL");
}

void CXmlMsgDoc::newDocument(const char* version, const char* encoding, const char* standalone)
{
    if (opened_)
        Throw("xml doc is already opened");
    // The tree owns the linked node and deletes it with the document. The cursor stays at document
    // level, so the next addChild makes the root element.
    document_->LinkEndChild(new TiXmlDeclaration(version != nullptr ? version : "", encoding != nullptr ? encoding : "",
                                                 standalone != nullptr ? standalone : ""));
    opened_ = true;
}

void CXmlMsgDoc::loadString(const char* xml)
{
    if (opened_)
        Throw("xml doc is already opened");
    if (!XmlParseText(*document_, xml != nullptr ? xml : "")) {
        // A failed parse may leave part of a tree behind. The fresh document drops it, and since
        // opened_ is still false, loadString or newDocument can be called again.
        document_ = std::make_unique<TiXmlDocument>();
        Throw("loadString parse failed");
    }
    opened_ = true;
}

void CXmlMsgDoc::saveString(std::string& dest, int initialSize, int largestSize)
{
    requireOpen();
    if (initialSize < 1)
        initialSize = 5120;
    if (largestSize <= 0)
        largestSize = 10485760;
    // Five sizes are tried, from the initial to the largest. With the defaults the step is
    // (10485760 - 5120) / 4 = 2620160, which gives 5120, 2625280, 5245440, 7865600 and 10485760.
    // The division drops a remainder, so the last size can be up to 3 below the largest asked for.
    const int step = (largestSize - initialSize) / 4;
    TiXmlPrinter printer;
    // The text is printed once; the loop only compares its length with each size. dest is assigned
    // only when the text fits, so it keeps its old content when this throws.
    document_->Accept(&printer);
    for (int i = 0; i < 5; ++i) {
        const long long size = static_cast<long long>(initialSize) + static_cast<long long>(i) * step;
        if (size >= 0 && static_cast<long long>(printer.Size()) <= size) {
            dest.assign(printer.CStr(), printer.Size());
            return;
        }
    }
    Throw("saveString failed");
}

void CXmlMsgDoc::enterChild(const char* name)
{
    requireOpen();
    if (name == nullptr)
        Throw("nodeName is NULL");
    TiXmlElement* child = ChildOf(current_ != nullptr ? current_ : document_.get(), name);
    // Thrown before the cursor or the stack changes, so a failed enterChild leaves the position as
    // it was.
    if (child == nullptr)
        Throw(name, " not found");
    // Document level is not pushed. After entering a and then b inside it, the stack holds only a
    // and current_ is b.
    if (current_ != nullptr)
        stack_.push_back(current_);
    current_ = child;
}

bool CXmlMsgDoc::nextSibling(const char* name)
{
    requireOpen();
    if (name == nullptr)
        Throw("nodeName is NULL");
    if (current_ == nullptr)
        Throw("current node is NULL when found next which name=", name);
    TiXmlElement* next = current_->NextSiblingElement(name);
    // The cursor stays on the last match, so a loop over siblings still needs one leaveChild
    // afterwards. The stack is untouched because siblings share their parent.
    if (next == nullptr)
        return false;
    current_ = next;
    return true;
}

void CXmlMsgDoc::leaveChild()
{
    requireOpen();
    // An empty stack with a current node means the cursor is on a top-level element, so leaving it
    // goes to document level. One more leaveChild from there throws.
    if (stack_.empty()) {
        if (current_ == nullptr)
            Throw("node stack is empty");
        current_ = nullptr;
        return;
    }
    current_ = stack_.back();
    stack_.pop_back();
}

void CXmlMsgDoc::addChild(const char* name)
{
    requireOpen();
    requireItem(name);
    TiXmlNode* parent = current_ != nullptr ? current_ : document_.get();
    // Goes last among the parent's children, even when one of that name exists, and becomes the
    // current node; leaveChild returns to the parent.
    TiXmlNode* added = parent->LinkEndChild(new TiXmlElement(name));
    if (current_ != nullptr)
        stack_.push_back(current_);
    current_ = added;
}

bool CXmlMsgDoc::hasChild(const char* name)
{
    requireOpen();
    if (name == nullptr)
        Throw("nodeName is NULL");
    return ChildOf(current_ != nullptr ? current_ : document_.get(), name) != nullptr;
}

std::string CXmlMsgDoc::getAttrValue(const char* name)
{
    requireOpen();
    requireItem(name);
    if (current_ == nullptr || current_->ToElement() == nullptr)
        Throw("current node is NULL when getAttrValue,attr=", name);
    // Walks the attributes so that an empty one, which gives an empty string, differs from a
    // missing one, which throws.
    for (const TiXmlAttribute* a = current_->ToElement()->FirstAttribute(); a != nullptr; a = a->Next())
        if (std::string(a->Name()) == name)
            return a->Value() != nullptr ? a->Value() : "";
    Throw("could not found attr,item=", name);
}

void CXmlMsgDoc::setAttrValue(const char* name, const char* value)
{
    requireOpen();
    requireItem(name);
    if (current_ == nullptr || current_->ToElement() == nullptr)
        Throw("current node is NULL when setAttrValue,attr=", name);
    current_->ToElement()->SetAttribute(name, value != nullptr ? value : "");
}

void CXmlMsgDoc::setAttrInt(const char* name, int32_t value)
{
    char text[16];
    // The longest value, -2147483648, takes 11 characters and a terminator, so 16 are enough.
    OV_FormatString(text, sizeof(text), "%d", value);
    setAttrValue(name, text);
}

std::string CXmlMsgDoc::getString(const char* item)
{
    requireOpen();
    requireItem(item);
    if (current_ == nullptr)
        Throw("current node is NULL when get string value,item=", item);
    TiXmlElement* child = ChildOf(current_, item);
    if (child == nullptr)
        Throw("not found item =", item);
    // An element without content gives an empty string here, while numberText throws for it. Only
    // the first child node is read.
    const TiXmlNode* first = child->FirstChild();
    if (first == nullptr)
        return std::string();
    if (first->Value() == nullptr)
        Throw("get NULL value for item=", item);
    return first->Value();
}

void CXmlMsgDoc::getStringToBuffer(const char* item, char* buffer, size_t size)
{
    requireOpen();
    requireItem(item);
    if (buffer == nullptr)
        Throw("item value is NULL");
    // Read into a local string first, so a missing item throws before the buffer is touched.
    const std::string value = getString(item);
    OV_CopyString(buffer, value.c_str(), size);
}

// Shared by getInt and getUInt. An empty item throws, so it is not taken for a number.
std::string CXmlMsgDoc::numberText(const char* item)
{
    requireOpen();
    requireItem(item);
    if (current_ == nullptr)
        Throw("current node is NULL when get int value,item=", item);
    TiXmlElement* child = ChildOf(current_, item);
    if (child == nullptr)
        Throw("not found item =", item);
    const TiXmlNode* first = child->FirstChild();
    if (first == nullptr)
        Throw("NONE firstChild found for item=", item);
    if (first->Value() == nullptr)
        Throw("get NULL value for item=", item);
    return first->Value();
}

int32_t CXmlMsgDoc::getInt(const char* item)
{
    return OV_StrToL(numberText(item).c_str(), nullptr, 10);
}

uint32_t CXmlMsgDoc::getUInt(const char* item)
{
    return OV_StrToUL(numberText(item).c_str(), nullptr, 10);
}

void CXmlMsgDoc::setString(const char* item, const char* value)
{
    requireOpen();
    requireItem(item);
    if (value == nullptr)
        Throw("item value is NULL");
    if (current_ == nullptr)
        Throw("current node is NULL when set_string,item=", item);
    TiXmlNode* child = ChildOf(current_, item);
    // A missing item is created at the end of the current node, so setting the same item again
    // rewrites it and adds no second one.
    if (child == nullptr) {
        child = current_->LinkEndChild(new TiXmlElement(item));
        if (child == nullptr)
            Throw("create new node failed=", item);
    }
    // Only the first child node's value is replaced; further children of the item stay. An item
    // with no content gets a new text node.
    if (TiXmlNode* first = child->FirstChild())
        first->SetValue(value);
    else
        child->LinkEndChild(new TiXmlText(value));
}

void CXmlMsgDoc::setInt(const char* item, int32_t value)
{
    char text[16];
    OV_FormatString(text, sizeof(text), "%d", value);
    setString(item, text);
}

void CXmlMsgDoc::setUInt(const char* item, uint32_t value)
{
    char text[16];
    OV_FormatString(text, sizeof(text), "%u", value);
    setString(item, text);
}
