#include "model/documents/xmldocio.h"

#include <pthread.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "base/xml/xmlnesting.h"
#include "model/documents/xmlattr.h"

namespace docxml {
namespace {

// TinyXML's parser and destructor recurse once per element level. Texts with few tags are
// handled on the caller's stack; others on a worker whose stack grows with the tag count.
constexpr size_t kInlineTags = 4096;
constexpr size_t kStackPerTag = 512;
constexpr size_t kStackBase = size_t(1) << 20;
constexpr size_t kStackLimit = size_t(1) << 30;

// TinyXML's UTF-8 reading may step up to three bytes past the terminator after a truncated
// multi-byte sequence; the parsed copy ends in enough zero bytes to stop it there.
constexpr size_t kPadding = 4;

// No document nests anywhere near this deep; deeper text is refused as unparsable, since TinyXML's
// time grows with the square of the depth.
constexpr int kMaxNesting = 256;

size_t CountTagStarts(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '<'));
}

struct Job {
    const std::function<int()>* work = nullptr;
    int result = 0;
    std::exception_ptr error;
};

void* RunJob(void* arg)
{
    Job* job = static_cast<Job*>(arg);
    try {
        job->result = (*job->work)();
    } catch (...) {
        job->error = std::current_exception();
    }
    return nullptr;
}

// Runs `work` where its recursion fits and stores its result; false when no such thread can be had.
bool RunWithStackFor(size_t tags, const std::function<int()>& work, int* result)
{
    if (tags <= kInlineTags) {
        *result = work();
        return true;
    }
    const size_t stack = kStackBase + tags * kStackPerTag;
    if (stack > kStackLimit)
        return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    Job job;
    job.work = &work;
    pthread_t thread;
    const bool started =
        pthread_attr_setstacksize(&attr, stack) == 0 && pthread_create(&thread, &attr, RunJob, &job) == 0;
    pthread_attr_destroy(&attr);
    if (!started)
        return false;
    pthread_join(thread, nullptr);
    if (job.error)
        std::rethrow_exception(job.error);
    *result = job.result;
    return true;
}

// Texts are stored byte for byte. A text that is UTF-8 is read as UTF-8 (character references
// become UTF-8); one that is not (names in a single-byte code page) is read byte by byte, so its
// names come back exactly as stored. TinyXML skips a byte-order mark only in UTF-8 mode.
TiXmlEncoding ChooseEncoding(std::string* bytes)
{
    if (!HasBrokenSequence(bytes->data(), bytes->size()))
        return TIXML_DEFAULT_ENCODING;
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    if (bytes->compare(0, 3, kByteOrderMark) == 0)
        bytes->erase(0, 3);
    return TIXML_ENCODING_LEGACY;
}

int ParseAndUse(std::string& bytes, const std::function<int(TiXmlDocument*)>& use)
{
    const TiXmlEncoding encoding = ChooseEncoding(&bytes);
    const size_t tags = CountTagStarts(bytes);
    bytes.append(kPadding, '\0');
    if (TinyXmlNestingDepth(bytes.c_str(), kMaxNesting) > kMaxNesting)
        return use(nullptr);
    const std::function<int()> work = [&]() {
        TiXmlDocument doc;
        doc.Parse(bytes.c_str(), nullptr, encoding);
        return use(doc.Error() ? nullptr : &doc);
    };
    int result = 0;
    if (RunWithStackFor(tags, work, &result))
        return result;
    // A text too deep for any stack we can give is treated as one TinyXML cannot parse.
    return use(nullptr);
}

// As TinyXML's LoadFile, the size is taken up front; only regular files have one, so a folder,
// a device or a pipe is refused instead of being read forever.
bool ReadWholeFile(const char* path, std::string* bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    struct stat info {};
    bool ok = ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    if (ok) {
        bytes->resize(static_cast<size_t>(info.st_size));
        ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    std::fclose(file);
    return ok;
}

// As TinyXML's LoadFile: the text ends at the first zero byte, CR LF and lone CR become LF.
void NormaliseLineEnds(std::string* bytes)
{
    const size_t nul = bytes->find('\0');
    if (nul != std::string::npos)
        bytes->resize(nul);
    std::string out;
    out.reserve(bytes->size());
    for (size_t i = 0; i < bytes->size(); ++i) {
        const char c = (*bytes)[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < bytes->size() && (*bytes)[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    bytes->swap(out);
}

std::string Print(const TiXmlDocument& doc, const char* indent)
{
    TiXmlPrinter printer;
    printer.SetIndent(indent);
    doc.Accept(&printer);
    return printer.Str();
}

}  // namespace

int UseParsedText(const char* text, const std::function<int(TiXmlDocument*)>& use)
{
    if (text == nullptr || *text == '\0')
        return use(nullptr);
    std::string bytes(text);
    return ParseAndUse(bytes, use);
}

int UseLoadedFile(const char* path, const std::function<int(TiXmlDocument*)>& use)
{
    std::string bytes;
    if (path == nullptr || !ReadWholeFile(path, &bytes))
        return use(nullptr);
    NormaliseLineEnds(&bytes);
    if (bytes.empty())
        return use(nullptr);
    return ParseAndUse(bytes, use);
}

TiXmlElement* FindRoot(TiXmlDocument* doc, const char* name)
{
    return doc == nullptr ? nullptr : doc->FirstChildElement(name);
}

std::string PrintFileForm(const TiXmlDocument& doc)
{
    return Print(doc, "    ");
}

std::string PrintTextForm(const TiXmlDocument& doc)
{
    return Print(doc, "  ");
}

bool SaveFileForm(const TiXmlDocument& doc, const char* path)
{
    const std::string text = PrintFileForm(doc);
    FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

int PrintBounded(const TiXmlDocument& doc, char* buffer, int size, int* length)
{
    if (length != nullptr)
        *length = 0;
    if (size <= 0)
        return kIoFailed;
    buffer[0] = '\0';
    const std::string text = PrintTextForm(doc);
    const size_t room = static_cast<size_t>(size);
    if (text.size() + 2 <= room) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
        if (length != nullptr)
            *length = static_cast<int>(text.size());
        return kOk;
    }
    // The print stopped once the text reached size - 1 bytes; what came before it stays.
    const size_t kept = room >= 2 ? room - 2 : 0;
    std::memcpy(buffer, text.data(), kept);
    buffer[kept] = '\0';
    return kIoFailed;
}

int PlainLoadFile(const char* path, const std::function<int(TiXmlDocument*)>& fill)
{
    if (path == nullptr)
        return kBadArgument;
    return UseLoadedFile(path, [&](TiXmlDocument* doc) { return doc == nullptr ? kIoFailed : fill(doc); });
}

int PlainParseString(const char* text, const std::function<int(TiXmlDocument*)>& fill)
{
    return UseParsedText(text, [&](TiXmlDocument* doc) { return doc == nullptr ? kBadArgument : fill(doc); });
}

int WriteFile(const char* path, const std::function<int(TiXmlDocument*)>& build)
{
    if (path == nullptr)
        return kBadArgument;
    TiXmlDocument doc;
    const int built = build(&doc);
    if (built < 0)
        return built;
    return SaveFileForm(doc, path) ? kOk : kIoFailed;
}

int WriteString(char* buffer, int size, int* length, const std::function<int(TiXmlDocument*)>& build)
{
    if (buffer == nullptr)
        return kBadArgument;
    TiXmlDocument doc;
    const int built = build(&doc);
    if (built < 0)
        return built;
    return PrintBounded(doc, buffer, size, length);
}

}  // namespace docxml
