// The face windows end to end, offscreen: the configuration's logic module logged in to the
// simulated platform (a child process on 127.0.0.1), the client's main window with the face
// windows and the alarm processor wired as the program wires them. A face event with three
// candidates typed on the device's DMS is saved by the logic module, announced, and shows in the
// face list and the match list with the names burnt into its pictures; no picture file of it is
// left on disk once shown. A relogin lets the lists the operator closed show themselves again.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <filesystem>

#include "client/app/endtoendfixture.h"
#include "client/app/facewiring.h"
#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/face/facelist.h"
#include "client/face/matchlist.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/clientcontext.h"
#include "logic/core/records/devicerecords.h"
#include "player/ovelaplayer.h"
#include "tools/simplatform/testpattern.h"

namespace qel::client::testing {
namespace {

constexpr QRgb kPlaceholder = qRgb(1, 254, 1);

// The mean luma difference between the name box of a picture and the test pattern that burns in
// name (the simulated platform's pictures).
double NameDistance(const QImage& picture, const std::string& name)
{
    if (picture.isNull())
        return 1e9;
    const int w = picture.width();
    const int h = picture.height();
    const std::vector<uint8_t> pattern = DrawTestPattern(w, h, 0, 25, name, 0);
    const int scale = h / 144 > 0 ? h / 144 : 1;
    double sum = 0;
    int n = 0;
    for (int y = 4 * scale; y < 4 * scale + 9 * scale && y < h; ++y) {
        for (int x = 4 * scale; x < 4 * scale + static_cast<int>(name.size()) * 6 * scale + 2 * scale && x < w; ++x) {
            sum += std::abs(qGray(picture.pixel(x, y)) - static_cast<int>(pattern[static_cast<size_t>(y * w + x)]));
            ++n;
        }
    }
    return n > 0 ? sum / n : 1e9;
}

size_t FilesUnder(const std::string& root)
{
    size_t n = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        n += it->is_regular_file() ? 1 : 0;
    return n;
}

class FaceEndToEndTest : public ::testing::Test, protected EndToEndClient {
protected:
    void SetUp() override { COvelaPlayer::startUp(); }

    void TearDown() override
    {
        StopAlarmProcessor();
        if (main_ && main_->GetSafeHwnd() != 0) {
            qel::ui::ProcessPendingMessages(100);
            main_->DestroyWindow();
        }
        main_.reset();
        wiring_.reset();
        LogOut();
        COvelaPlayer::cleanUp();
        platform_.Stop();
    }

    void StartPlatform() { ASSERT_EQ(StartSimPlatform({.devices = 1, .channels = 1, .fps = 10}), ""); }

    void LogInAndOpenTheMainWindow()
    {
        ASSERT_EQ(LogInToPlatform({}), "");
        main_ = std::make_unique<CQelClientDlg>(ProgramContext());
        FaceWindowServices services;
        services.cursorPos = [] { return POINT{-30000, -30000}; };  // never over the windows
        services.placeholder = [] {
            QImage image(110, 130, QImage::Format_RGB32);
            image.fill(kPlaceholder);
            return image;
        };
        wiring_ = std::make_unique<CFaceWiring>(*main_, services);
        WireAlarmProcessor();
        ASSERT_TRUE(main_->Create(IDD_QELCLIENT_DIALOG));
        // The main window gives the store the picture folder of the local settings when it is made:
        // the user's, where every other run of this test on the machine writes the same names and
        // deletes them once shown. The pictures go into the test's own folder, set after it.
        store_->SetPicturePath(pictures_.path().toStdString().c_str());
        main_->ShowWindow(SW_SHOW);
    }

    QTemporaryDir pictures_;
    std::unique_ptr<CFaceWiring> wiring_;
};

TEST_F(FaceEndToEndTest, AFaceWithThreeCandidatesShowsInBothListsAndLeavesNoFile)
{
    ASSERT_TRUE(pictures_.isValid());
    StartPlatform();
    LogInAndOpenTheMainWindow();
    ASSERT_NE(main_, nullptr);
    AskForGrants();
    ASSERT_TRUE(PumpUntil([&] {
        DMS_ROUTE route{};
        return store_->GetDmsRoute("dev1_1", &route) == 0;
    }));
    ASSERT_TRUE(PumpUntil([&] { return CountLines({"sim-dms dms1: recv cuConnectToDMS"}) > 0; }));
    CFaceList* faces = wiring_->FaceList();
    CMatchList* matches = wiring_->MatchList();
    ASSERT_NE(faces, nullptr);
    ASSERT_NE(matches, nullptr);
    EXPECT_FALSE(faces->IsWindowVisible());
    // The DMS prints the registration before it keeps it: a face pushed to nobody is typed again.
    // A face is its alarm and then its picture message, and the registration may be kept between
    // the two: the picture alone is not a face, so both must have reached the client.
    bool pushed = false;
    for (uint32_t seq = 41; seq < 241 && !pushed; ++seq) {
        const size_t at = platform_.Lines().size();
        const std::string line = "ivs-face dev1_1 0 " + std::to_string(seq) + " 3";
        ASSERT_TRUE(platform_.WriteLine(line));
        ASSERT_TRUE(PumpUntil([&] { return CountLines({"DMS control done: " + line}, at) == 1; }));
        pushed = CountLines({"pushed cuIVSAlarm to 1 client(s)"}, at) == 1 &&
                 CountLines({"pushed cuIVSAlarmPic to 1 client(s)"}, at) == 1;
    }
    ASSERT_TRUE(pushed);

    ASSERT_TRUE(PumpUntil([&] {
        return !faces->Strip().Faces().empty() && !matches->List().Entries().empty() && !faces->Strip().IsSliding() &&
               !matches->List().IsSliding();
    }));
    EXPECT_TRUE(faces->IsWindowVisible());
    EXPECT_TRUE(matches->IsWindowVisible());
    const FaceMatchEntry& entry = matches->List().Entries().back();
    // The files shown are the ones of this test's folder.
    const std::string folder = pictures_.path().toStdString() + "/";
    EXPECT_EQ(faces->Strip().Faces().back().path.rfind(folder, 0), 0u) << faces->Strip().Faces().back().path;
    EXPECT_EQ(entry.facePath.rfind(folder, 0), 0u) << entry.facePath;
    for (int k = 0; k < entry.count; ++k)
        EXPECT_EQ(entry.candidatePaths[static_cast<size_t>(k)].rfind(folder, 0), 0u)
            << entry.candidatePaths[static_cast<size_t>(k)];
    EXPECT_EQ(entry.count, 3);
    EXPECT_EQ(entry.name, "Person 1");
    EXPECT_EQ(entry.sex, "\xE5\xA5\xB3");  // candidate 1's sex value 1
    EXPECT_EQ(entry.deviceName.empty(), false);
    EXPECT_EQ(entry.similarities[0], 90);
    // The pictures are the ones the platform burnt the roles and names into.
    const QImage& face = faces->Strip().Faces().back().picture;
    EXPECT_NE(face.pixel(1, 1), kPlaceholder);
    EXPECT_LT(NameDistance(face, "Face dev1_1 " + std::to_string(faces->Strip().Faces().back().id)),
              NameDistance(face, "Candidate 1 Person 1"));
    for (int k = 1; k <= 3; ++k) {
        const QImage& picture = entry.candidates[static_cast<size_t>(k - 1)];
        const std::string name = "Candidate " + std::to_string(k) + " Person " + std::to_string(k);
        const std::string other = "Candidate " + std::to_string(k % 3 + 1) + " Person " + std::to_string(k % 3 + 1);
        EXPECT_LT(NameDistance(picture, name), NameDistance(picture, other)) << k;
    }
    // Every picture file of the event is gone once shown.
    EXPECT_TRUE(PumpUntil([&] { return FilesUnder(pictures_.path().toStdString()) == 0; }, 20000))
        << FilesUnder(pictures_.path().toStdString());
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(matches, std::string(QEL_SCREENSHOT_DIR) + "/face-match-list-live.png"));
}

// Closed by the operator, the lists stay hidden on arrivals until the next login.
TEST(FaceWiringTest, ARelogInLetsTheClosedListsShowThemselvesAgain)
{
    auto main = std::make_unique<CQelClientDlg>(ProgramContext());
    FaceWindowServices services;
    services.cursorPos = [] { return POINT{-30000, -30000}; };
    auto wiring = std::make_unique<CFaceWiring>(*main, services);
    ASSERT_TRUE(main->Create(IDD_QELCLIENT_DIALOG));
    CFaceList* faces = wiring->FaceList();
    CMatchList* matches = wiring->MatchList();
    // Unknown ids: queued and dropped by the windows' timers, which this test does not wait for.
    auto arrive = [&](int id) {
        faces->SendMessage(WM_FACE_DETECT_ARRIVED, static_cast<WPARAM>(id), 104);
        matches->SendMessage(WM_FACE_MATCH_ARRIVED, static_cast<WPARAM>(id), 105);
    };
    arrive(1);
    ASSERT_TRUE(faces->IsWindowVisible());
    ASSERT_TRUE(matches->IsWindowVisible());
    faces->CloseFrame();
    matches->CloseFrame();
    arrive(2);
    EXPECT_FALSE(faces->IsWindowVisible());
    EXPECT_FALSE(matches->IsWindowVisible());

    LOGIC_COMMAND relogin{};
    relogin.id = LOT_Ui_ReloginResult;
    relogin.kind = LK_NOTIFY;
    records::ReloginResult{.failed = 1}.Write(relogin);  // failed: not a login
    CConfigHandler::GetInstance()->OnLogicEvent(relogin);
    arrive(3);
    EXPECT_FALSE(faces->IsWindowVisible());
    EXPECT_FALSE(matches->IsWindowVisible());
    ASSERT_TRUE(CConfigHandler::GetInstance()->Ui().loggedInAgain);
    CConfigHandler::GetInstance()->Ui().loggedInAgain();  // what a relogin that succeeded calls
    EXPECT_FALSE(faces->IsWindowVisible());
    arrive(4);
    EXPECT_TRUE(faces->IsWindowVisible());
    EXPECT_TRUE(matches->IsWindowVisible());

    main->DestroyWindow();
    main.reset();
    wiring.reset();
    EXPECT_FALSE(CConfigHandler::GetInstance()->Ui().loggedInAgain);
    ReleaseProgramShell();
}

}  // namespace
}  // namespace qel::client::testing
