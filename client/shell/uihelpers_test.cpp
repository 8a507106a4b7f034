/*
 * Exercises the shared window helpers and the CUIDepFun facade with small in-memory pictures,
 * temporary folders and scripted screens and message boxes. The scripted hosts and the singletons
 * are global, so the tests that install them clear them again at their end; otherwise later tests
 * would see them. The processor load, the program path and the local address are read from the
 * real machine, so those checks are loose or tied to the test program's name.
 */
#include "client/shell/uihelpers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "client/shell/initlanguage.h"
#include "client/shell/uidepfun.h"
#include "platform/testing/tempdir.h"
#include "platform/ui/hosts.h"

namespace {

using qel::testing::TempDir;

// Covers the range cut (300 & 0xFF is 44), blanks before a number, and texts with too few commas.
TEST(UiHelpers, ParseColorText)
{
    const struct {
        const char* text;
        COLORREF expected;
    } cases[] = {
        {"255,0,0", 0x0000FF}, {"0,128", 0}, {"12", 0}, {"300,1,2", RGB(44, 1, 2)}, {"10, 20, 30", RGB(10, 20, 30)},
    };
    for (const auto& c : cases) {
        // The parser writes into its argument, so each case works on its own copy and the literal
        // remains intact for the failure message.
        std::string text = c.text;
        EXPECT_EQ(ParseColorText(text.data()), c.expected) << c.text;
    }
    char text[] = "1,2,3";
    ParseColorText(text);
    // The explicit length 5 keeps the embedded terminators in the comparison; without it the
    // strings would end after "1".
    EXPECT_EQ(std::string(text, 5), std::string("1\0"
                                                "2\0"
                                                "3",
                                                5));  // the commas became terminators
}

// Pins down which half each number lands in: the first is low, the second high, and a single
// number is high.
TEST(UiHelpers, ParseIntPair)
{
    EXPECT_EQ(ParseIntPair(" 3 , 4 "), 3 | (int64_t{4} << 32));
    EXPECT_EQ(ParseIntPair("7"), int64_t{7} << 32);
    EXPECT_EQ(ParseIntPair(""), 0);
    // The mask looks at the low half alone, which must hold all 32 bits of -1.
    EXPECT_EQ(ParseIntPair("-1,2") & 0xFFFFFFFF, 0xFFFFFFFF);
}

// The two tests differ on purpose: the image kind is found in the middle of a name, the extension
// test looks from the last dot on.
TEST(UiHelpers, FileKindsAndExtensions)
{
    EXPECT_EQ(GetImageFileKind("C:\\pic\\a.Jpeg"), 2);
    EXPECT_EQ(GetImageFileKind("a.bmp.txt"), 0);
    EXPECT_EQ(GetImageFileKind("a.png"), 4);
    EXPECT_EQ(GetImageFileKind(".bmp"), 4);  // only after the first character
    EXPECT_EQ(GetImageFileKind("icon.ICO"), 1);
    EXPECT_EQ(GetImageFileKind("x.gif"), 3);
    EXPECT_TRUE(HasFileExtension("record.DAT", ".dat"));
    EXPECT_FALSE(HasFileExtension("record.dat.bak", ".dat"));
    EXPECT_FALSE(HasFileExtension("record", ".dat"));
}

TEST(UiHelpers, SwitchValues)
{
    const std::string line = "-i 10.1.1.2 -p 9000";
    EXPECT_EQ(GetSwitchValue(line, "-p"), "9000");
    EXPECT_EQ(GetSwitchValue(line, "-i"), "10.1.1.2");
    EXPECT_EQ(GetSwitchValue(line, "-u"), "");
    EXPECT_EQ(GetSwitchValue("", "-u"), "");
    EXPECT_EQ(GetSwitchValue("-u admin -w pass-word", "-w"), "pass");  // a value stops at "-"
}

// Feeds made-up samples first, each call measuring against the one before, then reads the real
// machine twice.
TEST(UiHelpers, CpuLoadFromIdleTime)
{
    // An impossible load value shows whether a call wrote to it.
    int load = -7;
    int64_t idle = 0, system = 0;
    ComputeCpuLoad(1000, 5000, 2, &load, &idle, &system);
    EXPECT_EQ(load, -7);  // first sample: unchanged
    ComputeCpuLoad(1000, 5000, 2, &load, &idle, &system);
    EXPECT_EQ(load, 100);  // no time passed: idle share 0
    // Idle and elapsed time both grow by 1000: one processor's worth of two, so 50.
    ComputeCpuLoad(2000, 6000, 2, &load, &idle, &system);
    EXPECT_EQ(load, 50);  // one of two processors idle
    // Idle grows by 2500 in 1000 elapsed units, which would come out at -24 without the lower
    // limit.
    ComputeCpuLoad(4500, 7000, 2, &load, &idle, &system);
    EXPECT_EQ(load, 0);  // more idle than time: not below 0
    // The first real call only stores a sample; starting at -1 proves that the second one wrote a
    // load.
    load = -1;
    int64_t realIdle = 0, realSystem = 0;
    EXPECT_EQ(GetCpuLoad(&load, &realIdle, &realSystem), 0);
    EXPECT_EQ(GetCpuLoad(&load, &realIdle, &realSystem), 0);
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 100);
}

TEST(UiHelpers, MonitorWorkAreaFallsBackToThePrimary)
{
    auto screens = std::make_shared<qel::ui::ScriptedScreens>();
    // The work area is 40 pixels shorter than the whole monitor, so the bottom edge tells which of
    // the two rectangles was returned.
    screens->monitors = {qel::ui::MonitorInfo{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}};
    qel::ui::Hosts::Set(screens);
    RECT r;
    EXPECT_EQ(GetWindowMonitorWorkArea(0, &r), 0);  // no such window: the primary monitor
    EXPECT_EQ(r.bottom, 1040);
    EXPECT_EQ(GetWindowMonitorRect(0, &r), 0);
    EXPECT_EQ(r.bottom, 1080);
    // With no monitor left, both lookups fail and the rectangle must be emptied, not left at its
    // last values.
    screens->monitors.clear();
    EXPECT_EQ(GetWindowMonitorWorkArea(0, &r), -1);
    EXPECT_EQ(r.right, 0);
    // Takes the scripted screens out again for the tests that follow.
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IScreens>());
}

TEST(UiHelpers, BitmapCopyMaskAndScale)
{
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    // A single key-coloured pixel at (1, 1) on a plain ground, so that mask and source can be
    // checked at one hit and one miss.
    picture.setPixel(1, 1, qRgb(255, 0, 255));
    CBitmap source;
    ASSERT_TRUE(source.CreateFromImage(picture));

    CBitmap target;
    CBitmap previous;
    previous.CreateCompatibleBitmap(nullptr, 2, 2);
    // Detaching first leaves target as the handle's one holder, while the test keeps the number to
    // look it up later.
    HBITMAP previousHandle = previous.Detach();
    target.Attach(previousHandle);
    ASSERT_TRUE(CopyBitmapRect(source, &target, RECT{0, 0, 4, 2}));
    EXPECT_EQ(target.Image()->size(), QSize(4, 2));
    EXPECT_TRUE(CBitmap::ImageOf(previousHandle));  // let go, not deleted
    // CopyBitmapRect let this bitmap go without deleting it, so the test has to remove it.
    CBitmap::Unregister(previousHandle);

    CBitmap mask;
    ASSERT_TRUE(CreateTransparencyMask(source, &mask, RECT{0, 0, 4, 4}, RGB(255, 0, 255)));
    EXPECT_EQ(mask.Image()->pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(mask.Image()->pixel(0, 0), 0xFF000000u);
    // Read through source itself: the mask call must alter the original bitmap, not a copy.
    EXPECT_EQ(source.Image()->pixel(1, 1), 0xFF000000u);  // the key pixel of the source went black
    EXPECT_EQ(source.Image()->pixel(0, 0), qRgb(10, 20, 30));

    CBitmap scaled;
    ASSERT_TRUE(ScaleBitmap(&scaled, source, SIZE{16, 8}));
    EXPECT_EQ(scaled.Image()->size(), QSize(16, 8));
    // A failed call must leave the bitmap of the successful one in place, as the size check after
    // it shows.
    EXPECT_FALSE(ScaleBitmap(&scaled, 0, SIZE{16, 8}));
    EXPECT_EQ(scaled.Image()->size(), QSize(16, 8));  // unchanged
    EXPECT_FALSE(CopyBitmapRect(0, &target, RECT{0, 0, 1, 1}));
}

// Goes through the loader's branches: JPEG by the general route, BMP by its own, PNG turned away
// by its name although the file is valid, and a missing file.
TEST(UiHelpers, PicturesLoadByKind)
{
    TempDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(dir / "a.jpg"), "JPEG"));
    ASSERT_TRUE(picture.save(QString::fromStdString(dir / "b.bmp"), "BMP"));
    ASSERT_TRUE(picture.save(QString::fromStdString(dir / "c.png"), "PNG"));
    HBITMAP jpeg = LoadImageFromFile(dir / "a.jpg");
    ASSERT_NE(jpeg, 0u);
    EXPECT_EQ(CBitmap::ImageOf(jpeg)->size(), QSize(40, 30));
    // The backslash and the capitals must still reach "b.bmp", so this also checks that the path
    // is resolved before loading.
    EXPECT_NE(LoadImageFromFile(dir.path() + "\\B.BMP"), 0u);
    EXPECT_EQ(LoadImageFromFile(dir / "c.png"), 0u);  // unsupported kind
    EXPECT_EQ(LoadImageFromFile(dir / "missing.jpg"), 0u);
    // Only the width exceeds the cap of 4000.
    QImage huge(5000, 10, QImage::Format_RGB32);
    huge.fill(Qt::blue);
    HBITMAP capped = PictureToBitmap(huge);
    EXPECT_EQ(CBitmap::ImageOf(capped)->width(), 4000);
}

// Deletes a nested folder through a path with a trailing backslash, then copies onto an existing
// file twice, once refused and once allowed.
TEST(UiHelpers, DeleteAndCopyFiles)
{
    TempDir dir;
    dir.Write("Download/x/1.dat", "1");
    EXPECT_TRUE(DeleteFileOrFolder(dir.path() + "\\Download\\"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Download"));
    // Without its separator this path is empty, and nothing may be deleted.
    EXPECT_FALSE(DeleteFileOrFolder("\\"));

    auto boxes = std::make_shared<qel::ui::ScriptedMessageBoxHost>();
    // The scripted answer stands in for the operator: No must keep the old file and make the whole
    // copy report false.
    boxes->answers = {IDNO};
    qel::ui::Hosts::Set(boxes);
    std::string a = dir.Write("src/a.jpg", "new");
    dir.Write("dst/a.jpg", "old");
    EXPECT_FALSE(CopyFilesToFolder(dir / "dst", {a}));
    EXPECT_EQ(TempDir::Read(dir / "dst/a.jpg"), "old");
    // Exactly one question for the one file that was already there.
    ASSERT_EQ(boxes->questions.size(), 1u);
    EXPECT_EQ(boxes->questions[0].caption, "File copying");
    boxes->answers = {IDYES};
    EXPECT_TRUE(CopyFilesToFolder(dir / "dst", {a}));
    EXPECT_EQ(TempDir::Read(dir / "dst/a.jpg"), "new");
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMessageBoxHost>());
}

TEST(UiHelpers, ModulePathAndLocalAddress)
{
    const ModulePathInfo& info = GetModulePathInfo();
    // The name of the running test program; renaming that program means changing this line too.
    EXPECT_EQ(info.fileName, "qel_client_tests");
    EXPECT_EQ(info.fullPath, info.folder + info.fileName + info.extension);
    EXPECT_EQ(info.folder.back(), '/');
    EXPECT_EQ(&GetModulePathInfo(&info), &info);  // the cache, whatever module is passed
    std::string ip = GetLocalIpText();
    // A machine without an IPv4 address for its host name is accepted; otherwise a dotted address
    // has three dots.
    if (!ip.empty()) {
        EXPECT_EQ(std::count(ip.begin(), ip.end(), '.'), 3);
    }
}

// Stands in for the main window and notes each call as a line of text, so that a test can compare
// content and order in one go. SendCommand notes nothing and returns the command's id, which shows
// that the command arrived.
class FakeMainWindow : public IMainWindowServices {
public:
    int SendCommand(LOGIC_COMMAND& command) override { return command.id; }
    void SetWindowState(int index, int state) override
    {
        calls.push_back("state " + std::to_string(index) + " " + std::to_string(state));
    }
    void ClearWindowTitle(int index) override { calls.push_back("clear " + std::to_string(index)); }
    void ShowNotice(const std::string& text) override { calls.push_back("notice " + text); }
    void AddInfoText(const std::string& text) override { calls.push_back("info " + text); }
    void ShowWindowText(int index, const std::string& text, COLORREF) override
    {
        calls.push_back("text " + std::to_string(index) + " " + text);
    }
    void KillTimer(UINT_PTR id) override { calls.push_back("kill " + std::to_string(id)); }
    std::vector<std::string> calls;
};

// Sets up a French language file, then checks that the facade answers -1 without a main window,
// forwards to one once it is set, and translates window texts on the way.
TEST(UIDepFun, ForwardsToTheMainWindowAndTranslatesWindowTexts)
{
    TempDir dir;
    std::filesystem::copy(QEL_CLIENT_RESOURCES, dir.path(), std::filesystem::copy_options::recursive);
    // Both files must be written before the language is initialised and selected from the
    // configuration below.
    dir.Write("Qel_Config.ini", "[Interface]\nLanguage=French\nSolution=Default\n");
    dir.Write("Language/French.ini", "[String]\nOpening the video=Ouverture de la vidéo\n");
    // Drops an instance that an earlier test may have left, so that Init works on a new one.
    CInitLanguage::ReleaseInstance();
    CInitLanguage::GetInstance()->Init(dir.path() + "/");
    ASSERT_TRUE(CInitLanguage::GetInstance()->SelectFromConfig());

    CUIDepFun* facade = CUIDepFun::GetInstance();
    EXPECT_EQ(facade, CUIDepFun::GetInstance());
    LOGIC_COMMAND command{};
    command.id = 1009;
    EXPECT_EQ(facade->SendCommand(command), -1);  // no main window yet
    FakeMainWindow main;
    facade->SetMainWindow(&main);
    EXPECT_EQ(facade->SendCommand(command), 1009);
    facade->ShowWindowText(3, "Opening the video", RGB(255, 255, 255));
    facade->SetWindowState(3, 1);
    facade->KillTimer(35);
    // The text arrives already translated, while the state and timer calls pass through with their
    // numbers unchanged.
    std::vector<std::string> expected{"text 3 Ouverture de la vidéo", "state 3 1", "kill 35"};
    EXPECT_EQ(main.calls, expected);
    // The fake window lives on this function's stack, so the facade must let go of it before the
    // test ends.
    facade->SetMainWindow(nullptr);
    CUIDepFun::ReleaseInstance();
    CInitLanguage::ReleaseInstance();
}

}  // namespace
