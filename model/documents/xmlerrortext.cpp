/*
 * Keeps the last failure text of a document and wraps its load, parse, save and print operations
 * around callbacks. The two reading operations refuse a null argument, run `clear`, and pass the
 * parsed document to ReadParsed, which finds the root and calls `read`. The two writing operations
 * let `build` fill a local document and then write that out. Failures detected here set the text,
 * while the result of `read` is returned as it is, so a reader sets its own text.
 */
#include "model/documents/xmlerrortext.h"

#include <tinyxml.h>

#include "base/ov_api/ov_string.h"
#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

void XMLErrorText::Set(const char* text)
{
    OV_CopyString(text_, text, sizeof(text_));
}

void XMLErrorText::SetMissingAttribute(const char* name)
{
    // A null name gives empty brackets, since a null argument for %s is undefined.
    OV_FormatString(text_, sizeof(text_), "Not Found Attribute=[%s]", name != nullptr ? name : "");
}

bool XMLErrorText::RequireInt(TiXmlElement* e, const char* name, int32_t* value)
{
    if (docxml::GetInt(e, name, value))
        return true;
    SetMissingAttribute(name);
    return false;
}

int XMLErrorText::ReadParsed(TiXmlDocument* doc, const char* rootName, const Read& read)
{
    TiXmlElement* root = docxml::FindRoot(doc, rootName);
    if (root == nullptr) {
        Set(kNotFoundRoot);
        return docxml::kNoRoot;
    }
    return read(root);
}

int XMLErrorText::LoadFile(const char* path, const char* rootName, const Clear& clear, const Read& read)
{
    if (path == nullptr) {
        Set(kInvalidParam);
        return docxml::kBadArgument;
    }
    // Runs after the argument check but before loading, so a null path leaves the model intact and
    // an unreadable file leaves it empty.
    clear();
    return docxml::UseLoadedFile(path, [&](TiXmlDocument* doc) {
        if (doc == nullptr) {
            Set(kLoadFileFailed);
            return docxml::kIoFailed;
        }
        return ReadParsed(doc, rootName, read);
    });
}

int XMLErrorText::ParseString(const char* text, const char* rootName, const Clear& clear, const Read& read)
{
    if (text == nullptr) {
        Set(kInvalidParam);
        return docxml::kBadArgument;
    }
    clear();
    return docxml::UseParsedText(text, [&](TiXmlDocument* doc) {
        if (doc == nullptr) {
            Set(kParseFailed);
            return docxml::kIoFailed;
        }
        return ReadParsed(doc, rootName, read);
    });
}

int XMLErrorText::SaveFile(const char* path, const Build& build)
{
    if (path == nullptr) {
        Set(kInvalidParam);
        return docxml::kBadArgument;
    }
    TiXmlDocument doc;
    const int built = build(&doc);
    // Only negative codes stop the save; the builder's own code is returned rather than a general
    // one.
    if (built < 0) {
        Set(kPacketFailed);
        return built;
    }
    if (!docxml::SaveFileForm(doc, path)) {
        Set(kSaveFileFailed);
        return docxml::kIoFailed;
    }
    return docxml::kOk;
}

int XMLErrorText::ToString(char* buffer, int size, int* length, const Build& build)
{
    if (buffer == nullptr) {
        Set(kInvalidParam);
        return docxml::kBadArgument;
    }
    TiXmlDocument doc;
    const int built = build(&doc);
    if (built < 0) {
        Set(kPacketFailed);
        return built;
    }
    const int printed = docxml::PrintBounded(doc, buffer, size, length);
    if (printed != docxml::kOk)
        Set(kToStringFailed);
    return printed;
}
