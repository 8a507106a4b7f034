// A program folder of its own for a test's logic module: a file that goes to or comes from the
// CMS first brings the file-server list, which the module writes as "filesvr.xml" into its
// program folder (the folder a test is run from when none is set).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "logic/cms/cmscommmdl.h"

namespace qel::client::testing {

// Sets the folder while it lives; the folder goes with it, and the module's folder is unset again.
class CmsProgramFolder {
public:
    CmsProgramFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qel-cms-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern + "/";
        CCMSCommMdl::SetProgramFolder(path_.c_str());
    }
    ~CmsProgramFolder()
    {
        CCMSCommMdl::SetProgramFolder("");
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    CmsProgramFolder(const CmsProgramFolder&) = delete;
    CmsProgramFolder& operator=(const CmsProgramFolder&) = delete;
    // With its trailing "/".
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace qel::client::testing
