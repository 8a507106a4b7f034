/*
 * Finds how deep TinyXML would nest a text's elements by replaying its parsing steps, with a
 * vector of open end tags in place of recursion. TinyXmlNestingDepth scans twice, once for each
 * reading of the declared encoding, and returns the larger result. In Run an element alternates
 * between StartTag, which may push an end tag, and the content loop, which stops at a child or
 * pops at the matching end tag. The readers return the position after what they read; a null sends
 * Run to Bail, which gives an upper bound instead of a measured depth.
 */
#include "base/xml/xmlnesting.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The reader below mirrors TinyXML's parser step by step; a null position is TinyXML's failure.
class NestingScan {
public:
    // `invert` takes the other reading at the declaration that decides the encoding, since its
    // value may be written with entities.
    NestingScan(int limit, bool invert) : limit_(limit), invert_(invert) {}

    // Good for one call per object: the maximum, the encoding and the open end tags are not reset
    // at the start.
    int Run(const char* p);

private:
    // None means that the next character after white space is not '<'.
    enum class Kind { None, Declaration, Comment, CData, Unknown, Element };

    // The cast matters because std::isspace is undefined for negative values, which bytes from
    // 0x80 up have where char is signed.
    static bool IsWhiteSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r'; }
    // Bytes from 127 up count as letters, so a name may start with or contain UTF-8 sequences.
    static bool IsAlpha(unsigned char c) { return c < 127 ? std::isalpha(c) != 0 : true; }
    static bool IsAlphaNum(unsigned char c) { return c < 127 ? std::isalnum(c) != 0 : true; }

    // A prefix test: p may go on after tag. It is false at the end of the text, even for an empty
    // tag.
    bool StringEqual(const char* p, const char* tag, bool ignoreCase) const
    {
        if (*p == '\0')
            return false;
        for (; *tag != '\0'; ++p, ++tag) {
            if (*p == '\0')
                return false;
            const bool same = ignoreCase ? std::tolower(static_cast<unsigned char>(*p)) ==
                                               std::tolower(static_cast<unsigned char>(*tag))
                                         : *p == *tag;
            if (!same)
                return false;
        }
        return true;
    }

    const char* SkipWhiteSpace(const char* p) const
    {
        if (utf8_) {
            while (*p != '\0') {
                const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
                // In UTF-8 mode three sequences are skipped like white space: the byte order mark
                // EF BB BF, and EF BF BE and EF BF BF. The && order keeps the look-ahead from
                // passing the terminator.
                if (u[0] == 0xEF &&
                    ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
                    p += 3;
                    continue;
                }
                if (!IsWhiteSpace(*p))
                    break;
                ++p;
            }
            return p;
        }
        while (*p != '\0' && IsWhiteSpace(*p))
            ++p;
        return p;
    }

    const char* GetEntity(const char* p) const
    {
        if (p[1] == '#' && p[2] != '\0') {
            const bool hex = p[2] == 'x';
            if (hex && p[3] == '\0')
                return nullptr;
            // The ';' is searched through the whole rest of the text, then the digits are checked
            // backwards to the nearest 'x' or '#'. In "&#x</a>x1;" the walk meets '1' and stops at
            // the second 'x', so the reference is accepted and the end tag inside it is swallowed.
            // A non-digit met first, as in "&#x</a>1;", is a failure.
            const char* q = std::strchr(p + (hex ? 3 : 2), ';');
            if (q == nullptr)
                return nullptr;
            const char* end = q;
            for (--q; *q != (hex ? 'x' : '#'); --q) {
                const bool digit = hex ? std::isxdigit(static_cast<unsigned char>(*q)) != 0 : (*q >= '0' && *q <= '9');
                if (!digit)
                    return nullptr;
            }
            return end + 1;
        }
        for (const char* named : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
            if (std::strncmp(named, p, std::strlen(named)) == 0)
                return p + std::strlen(named);
        // An ampersand that starts no known entity is an ordinary character.
        return p + 1;
    }

    const char* GetChar(const char* p) const
    {
        // In UTF-8 mode the lead byte alone sets the step and the bytes after it are not checked,
        // so 0xE0 also swallows a quote and a '>' behind it. A four-byte lead just before the
        // terminator lands three bytes past it; the zero padding the caller supplies makes the
        // loops stop there.
        const int length = utf8_ ? TiXmlBase::utf8ByteTable[static_cast<unsigned char>(*p)] : 1;
        if (length == 1)
            return *p == '&' ? GetEntity(p) : p + 1;
        if (length == 0)
            return nullptr;
        return p + length;
    }

    // TinyXML's ReadText: returns the position after `end`, or null at the end of the text.
    const char* ReadText(const char* p, bool condense, const char* end) const
    {
        if (condense)
            p = SkipWhiteSpace(p);
        while (p != nullptr && *p != '\0' && !StringEqual(p, end, false)) {
            if (condense && IsWhiteSpace(*p))
                ++p;
            else
                p = GetChar(p);
        }
        if (p != nullptr && *p != '\0')
            p += std::strlen(end);
        // An end marker that is also the last thing in the text gives null too, just as a missing
        // one does.
        return p != nullptr && *p != '\0' ? p : nullptr;
    }

    static const char* ReadName(const char* p, std::string* name)
    {
        if (*p == '\0' || !(IsAlpha(static_cast<unsigned char>(*p)) || *p == '_'))
            return nullptr;
        const char* start = p;
        while (*p != '\0' &&
               (IsAlphaNum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' || *p == '.' || *p == ':'))
            ++p;
        if (name != nullptr)
            name->assign(start, static_cast<size_t>(p - start));
        return p;
    }

    // Reads name, '=' and value, and returns the position after the value. The value is handed out
    // raw, with entities left undecoded, which is why the encoding comparison in Run can come out
    // wrong and a second scan exists.
    const char* Attribute(const char* p, std::string* value) const
    {
        p = SkipWhiteSpace(p);
        if (*p == '\0')
            return nullptr;
        p = ReadName(p, nullptr);
        if (p == nullptr || *p == '\0')
            return nullptr;
        p = SkipWhiteSpace(p);
        if (*p != '=')
            return nullptr;
        p = SkipWhiteSpace(p + 1);
        if (*p == '\0')
            return nullptr;
        if (*p == '\'' || *p == '"') {
            const char end[2] = {*p, '\0'};
            const char* start = p + 1;
            p = ReadText(start, false, end);
            // p is already past the closing quote, hence the minus one: for "ab" in quotes it is
            // start + 3 and the length is 2.
            if (value != nullptr && p != nullptr)
                value->assign(start, static_cast<size_t>(p - 1 - start));
            return p;
        }
        const char* start = p;
        // An unquoted value ends before white space, '/' or '>', and a quote inside it is a
        // failure: x=b"c gives null.
        while (*p != '\0' && !IsWhiteSpace(*p) && *p != '/' && *p != '>') {
            if (*p == '\'' || *p == '"')
                return nullptr;
            ++p;
        }
        if (value != nullptr)
            value->assign(start, static_cast<size_t>(p - start));
        return p;
    }

    Kind Identify(const char* p) const
    {
        p = SkipWhiteSpace(p);
        if (*p != '<')
            return Kind::None;
        // The order counts: comments and CDATA also begin with "<!", so they must be tested before
        // the general case.
        if (StringEqual(p, "<?xml", true))
            return Kind::Declaration;
        if (StringEqual(p, "<!--", false))
            return Kind::Comment;
        if (StringEqual(p, "<![CDATA[", false))
            return Kind::CData;
        if (StringEqual(p, "<!", false))
            return Kind::Unknown;
        if (IsAlpha(static_cast<unsigned char>(p[1])) || p[1] == '_')
            return Kind::Element;
        return Kind::Unknown;
    }

    // Declarations, comments, CDATA and unknown nodes; `encoding` receives a declaration's.
    const char* Other(const char* p, Kind kind, std::string* encoding) const
    {
        p = SkipWhiteSpace(p);
        switch (kind) {
            case Kind::Comment:
                for (p += 4; *p != '\0' && !StringEqual(p, "-->", false); ++p) {
                }
                // A comment cut off by the end of the text returns the terminator, not null, so
                // the scan ends without a failure here. Unknown nodes below behave the same way.
                return *p != '\0' ? p + 3 : p;
            case Kind::CData:
                for (p += 9; *p != '\0' && !StringEqual(p, "]]>", false); ++p) {
                }
                // The loop has stopped on the marker, so ReadText only steps over it, or gives
                // null when nothing follows.
                return ReadText(p, false, "]]>");
            case Kind::Unknown:
                for (++p; *p != '\0' && *p != '>'; ++p) {
                }
                return *p == '>' ? p + 1 : p;
            case Kind::Declaration:
                for (p += 5; p != nullptr && *p != '\0';) {
                    if (*p == '>')
                        return p + 1;
                    p = SkipWhiteSpace(p);
                    if (StringEqual(p, "version", true) || StringEqual(p, "standalone", true)) {
                        p = Attribute(p, nullptr);
                    } else if (StringEqual(p, "encoding", true)) {
                        p = Attribute(p, encoding);
                    } else {
                        // Words other than the three known names are skipped up to white space or
                        // '>', without reading them as attributes, so quotes in them protect
                        // nothing.
                        while (*p != '\0' && *p != '>' && !IsWhiteSpace(*p))
                            ++p;
                    }
                }
                return nullptr;
            default:
                return nullptr;
        }
    }

    // The start tag at `p`: null on failure; `open` tells whether content follows, `attributes`
    // receives how many were read.
    const char* StartTag(const char* p, std::string* name, bool* open, int* attributes) const
    {
        *attributes = 0;
        p = SkipWhiteSpace(p);
        if (*p != '<')
            return nullptr;
        p = ReadName(SkipWhiteSpace(p + 1), name);
        if (p == nullptr || *p == '\0')
            return nullptr;
        while (*p != '\0') {
            p = SkipWhiteSpace(p);
            if (*p == '\0')
                return nullptr;
            if (*p == '/') {
                *open = false;
                // An element closed in its own start tag never gets an end tag pushed and so adds
                // no level.
                return p[1] == '>' ? p + 2 : nullptr;
            }
            if (*p == '>') {
                *open = true;
                return p + 1;
            }
            p = Attribute(p, nullptr);
            if (p == nullptr || *p == '\0')
                return nullptr;
            ++*attributes;
        }
        return nullptr;
    }

    // A failure: every element start still ahead may be one more level.
    int Bail(const char* from)
    {
        size_t starts = 0;
        if (from != nullptr)
            for (const char* q = std::strchr(from, '<'); q != nullptr; q = std::strchr(q + 1, '<'))
                ++starts;
        // Each '<' counts, including those of end tags, comments and the failing tag itself. With
        // two elements open and three '<' ahead the bound is 5. It is computed as long long and
        // capped at one above the limit before it becomes an int.
        const long long bound = static_cast<long long>(ends_.size()) + static_cast<long long>(starts);
        return bound > max_ ? (bound > limit_ ? limit_ + 1 : static_cast<int>(bound)) : max_;
    }

    int limit_;
    bool invert_;
    // Deepest level reached so far; it stays when elements close.
    int max_ = 0;
    bool utf8_ = false;
    std::vector<std::string> ends_;  // end tags of the open elements
};

int NestingScan::Run(const char* p)
{
    // Set by a byte order mark or by the first top-level declaration, after which later
    // declarations no longer change the encoding.
    bool known = false;
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
        utf8_ = true;
        known = true;
        p += 3;
    }
    p = SkipWhiteSpace(p);
    const char* failedAt = p;
    while (*p != '\0') {
        const Kind kind = Identify(p);
        // Text outside an element ends the reading, and what was measured before it stands.
        if (kind == Kind::None)
            return max_;
        if (kind != Kind::Element) {
            std::string encoding;
            const char* next = Other(p, kind, &encoding);
            if (next == nullptr)
                return Bail(p);
            if (!known && kind == Kind::Declaration) {
                known = true;
                // A declaration without an encoding means UTF-8. With no declaration and no byte
                // order mark, utf8_ stays false.
                utf8_ = encoding.empty() || StringEqual(encoding.c_str(), "UTF-8", true) ||
                        StringEqual(encoding.c_str(), "UTF8", true);
                // Flips the choice in the inverted scan only. Texts that never reach this line are
                // read the same way by both scans.
                utf8_ = utf8_ != invert_;
            }
            p = SkipWhiteSpace(next);
            continue;
        }
        // One top-level element, read without recursion.
        const char* cursor = p;
        // True: a start tag is to be read at cursor. False: the content of the innermost open
        // element goes on.
        bool descend = true;
        do {
            if (descend) {
                std::string name;
                bool open = false;
                failedAt = cursor;
                int attributes = 0;
                cursor = StartTag(cursor, &name, &open, &attributes);
                // Tested before the null check, so a tag that breaks off after too many attributes
                // is also above the limit.
                if (attributes > kXmlMaxAttributes)
                    return limit_ + 1;
                if (cursor == nullptr)
                    return Bail(failedAt);
                if (open) {
                    // Kept without its '>', because white space may stand before it, as in "</a
                    // >".
                    ends_.push_back("</" + name);
                    if (static_cast<int>(ends_.size()) > max_)
                        max_ = static_cast<int>(ends_.size());
                    // Stopping here also keeps the vector of end tags from growing past limit + 1
                    // entries.
                    if (max_ > limit_)
                        return limit_ + 1;
                }
            }
            descend = false;
            if (ends_.empty())
                break;
            // Content of the innermost open element up to its end tag or the next child.
            failedAt = cursor;
            cursor = SkipWhiteSpace(cursor);
            while (*cursor != '\0') {
                if (*cursor != '<') {
                    const char* after = ReadText(cursor, true, "<");
                    if (after == nullptr)
                        return Bail(failedAt);
                    // ReadText has stepped over the '<', and the next round needs to see it.
                    cursor = after - 1;
                } else if (StringEqual(cursor, "</", false)) {
                    break;
                } else {
                    const Kind child = Identify(cursor);
                    if (child == Kind::Element) {
                        descend = true;
                        break;
                    }
                    // No encoding is taken from a declaration inside an element, so it cannot
                    // change how the rest is read.
                    cursor = child == Kind::None ? nullptr : Other(cursor, child, nullptr);
                    if (cursor == nullptr)
                        return Bail(failedAt);
                }
                cursor = SkipWhiteSpace(cursor);
            }
            if (descend)
                continue;
            // This matches only the start of the tag; the '>' required after white space is what
            // rejects "</ab>" as the end of a.
            if (*cursor == '\0' || !StringEqual(cursor, ends_.back().c_str(), false))
                return Bail(failedAt);
            cursor = SkipWhiteSpace(cursor + ends_.back().size());
            if (*cursor != '>')
                return Bail(failedAt);
            ++cursor;
            // With descend still false, the next round resumes the parent's content right after
            // this end tag.
            ends_.pop_back();
        } while (descend || !ends_.empty());
        p = SkipWhiteSpace(cursor);
    }
    return max_;
}

}  // namespace

int TinyXmlNestingDepth(const char* text, int limit)
{
    if (text == nullptr)
        return 0;
    // An encoding written as "UTF&#x2D;8" does not equal "UTF-8" in its raw form, so the plain
    // scan would read single bytes where TinyXML reads UTF-8. The inverted scan covers that case,
    // and the larger result is the one that cannot fall short.
    NestingScan plain(limit, false);
    NestingScan inverted(limit, true);
    return std::max(plain.Run(text), inverted.Run(text));
}
