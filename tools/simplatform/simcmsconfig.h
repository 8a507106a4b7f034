// How the simulated central management server is set up (see simcms.h): its address and port,
// the user it knows, the organisation it generates or serves, its documents' folders and the
// DMSs its grants name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/simplatform/orggenerator.h"

struct SimCmsConfig {
    std::string address = "127.0.0.1";
    int32_t port = 0;  // 0: a free port p with p + 1 (UDP) and p + 2 (TCP) free as well
    std::string user = "admin";
    std::string password;
    uint32_t expires = 30;  // login lifetime in seconds, as answered by cuLogin
    int32_t groups = 2;     // user groups 1..groups
    OrgShape shape;         // generated organisation of each group
    std::string orgFile;    // when set: this document for every group
    std::string docsDir;    // when set: documents by name (cuLoadData, cuGetFile files)
    // When set: the uploaded monitor scheme is kept in this file, served from it after a restart
    // and written again at every upload.
    std::string monitorSchemeFile;
    // When set: each document saved with cuSaveData is also written to this folder under its name,
    // and one kept there from an earlier run is served before --docs-dir's (the demo keeps the
    // favourites and the alarm schemes the client saved across runs).
    std::string savedDocsDir;
    // When set: a password changed with cuChangePassword is kept in this file (as a salted digest,
    // see simpassword.h), and one kept there by an earlier run is the user's password from the
    // start instead of the given one.
    std::string passwordStore;
    // When set: the map documents from here (cuGetFile type 3 "map.xml", 5 "NAME.xml", 6
    // "doormap.xml", 7 "pemap.xml"; a missing one is answered 531) instead of the generated ones.
    std::string emapDir;
    // The address lists ("addr:port|...") of the simulated DMSs; a device's grant names the one
    // SimDmsIndexOf picks. None: grants are refused with 404.
    std::vector<std::string> dmsLists;
};
