// The error text of the documents that keep one (monitor scheme, TV-wall scheme, favourites) and
// their four input/output operations. The text describes the last failure; success never clears it.
#pragma once

#include <cstdint>
#include <functional>

class TiXmlDocument;
class TiXmlElement;

class XMLErrorText {
public:
    static constexpr int kSize = 1024;

    static constexpr const char* kInvalidParam = "Invalid Param";
    static constexpr const char* kLoadFileFailed = "Load File Failed";
    static constexpr const char* kNotFoundRoot = "Not Found Root Node";
    static constexpr const char* kParseFailed = "Document Parse Data Failed, Maybe Invalid XML Format";
    static constexpr const char* kPacketFailed = "Packet XML Failed";
    static constexpr const char* kSaveFileFailed = "Save File Failed";
    static constexpr const char* kToStringFailed = "Document to String Failed";

    const char* Get() const { return text_; }
    void Set(const char* text);
    // "Not Found Attribute=[%s]" with the attribute's name.
    void SetMissingAttribute(const char* name);
    // Reads a required number attribute (docxml::GetInt); when it is missing, sets the text above
    // and returns false.
    bool RequireInt(TiXmlElement* e, const char* name, int32_t* value);

    // `clear` empties the document's collections; `read` reads the root element and returns 0
    // or its code, setting the text itself where it fails.
    using Clear = std::function<void()>;
    using Read = std::function<int(TiXmlElement*)>;
    using Build = std::function<int(TiXmlDocument*)>;

    // -101 for a null path (model untouched); otherwise empties the collections, then -102 when
    // the file cannot be loaded, -201 without the root, else the reader's result.
    int LoadFile(const char* path, const char* rootName, const Clear& clear, const Read& read);
    // The same for text; -102 when it does not parse.
    int ParseString(const char* text, const char* rootName, const Clear& clear, const Read& read);
    // -101 for a null path; the builder's negative code ("Packet XML Failed"); -102 when the file
    // cannot be written.
    int SaveFile(const char* path, const Build& build);
    // -101 for a null buffer; the builder's code; -102 when the text does not fit `size` bytes.
    int ToString(char* buffer, int size, int* length, const Build& build);

private:
    int ReadParsed(TiXmlDocument* doc, const char* rootName, const Read& read);

    char text_[kSize] = {};
};
