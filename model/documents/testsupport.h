// Test helpers of the document tests: fixture paths and whole-file reads.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/test/file_text.h"
#include "base/test/source_path.h"

namespace doctest {

// A fixture under model/documents/testdata.
inline std::string Fixture(const std::string& name)
{
    return SourcePath("model/documents/testdata/" + name);
}

inline std::string ReadBytes(const std::string& path)
{
    return ReadWholeFile(path);
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The file form turned into the text form: two spaces per level instead of four.
inline std::string FileFormToTextForm(const std::string& file)
{
    std::string out;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find('\n', start);
        if (end == std::string::npos)
            end = file.size();
        size_t spaces = 0;
        while (start + spaces < end && file[start + spaces] == ' ')
            ++spaces;
        out.append(spaces / 2, ' ');
        out.append(file, start + spaces, end - start - spaces);
        out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace doctest
