// The player library as the program loads it (libOvelaPlayer.so, linked like the client links
// it): its log lines reach the sink the program installed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/test/captured_log.h"
#include "base/test/temp_dir.h"
#include "player/ovelaplayer.h"

namespace {

TEST(PlayerLibrary, ItsLogLinesReachTheProgramsSink)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // A record file inside a plain file can't be made: the library logs why.
    const std::string notAFolder = dir.path() + "/plain";
    std::ofstream(notAFolder) << "x";
    std::string path = notAFolder + "/clip.rec";

    CapturedLog log;
    COvelaPlayer player(7, OVELA_PROVIDER_PLAYCTRL);
    EXPECT_LT(player.startRecord(path.data(), 0), 0);
    EXPECT_NE(log.take().find("player: port 7 cannot create record file"), std::string::npos);
}

}  // namespace
