// Paths of files in the source tree for tests: QEL_SOURCE_DIR is set by the build for every test
// program, so fixtures are found wherever the tests run from.
#pragma once

#include <string>

#ifndef QEL_SOURCE_DIR
#error "QEL_SOURCE_DIR is set by qel_test_executable"
#endif

// `relative` is written from the project root, e.g. "model/documents/testdata/a.xml".
inline std::string SourcePath(const std::string& relative)
{
    return std::string(QEL_SOURCE_DIR) + "/" + relative;
}
