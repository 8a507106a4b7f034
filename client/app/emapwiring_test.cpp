// The e-map as the program wires it into the main window: the right tool bar's E-map button shows
// and hides the window with the map control made from the program folder's registry file, the
// main window's load hook reaches it, and the fetcher is the configuration handler's while the
// wiring lasts.
#include "client/app/emapwiring.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/test/temp_dir.h"
#include "client/app/livewiring.h"
#include "client/app/programcontext.h"
#include "client/app/programfolderscope.h"
#include "client/bars/righttoolbar.h"
#include "client/config/confighandler.h"
#include "client/emap/electricmapdlg.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "platform/component/component.h"
#include "platform/ui/cwnd.h"
#include "platform/win/programfolder.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

// One main window per process (its singletons): one test walks through it all.
TEST(EMapWiringTest, TheEMapButtonShowsTheWindowItsCloseHidesItWithTheRegisteredMapControl)
{
    TempDir home;
    // The folder, the language and the skin go back to the other tests' at the end.
    const qel::app::testing::ProgramFolderScope scope(home.path());
    const std::string folder = qel::ProgramFolder();
    ASSERT_TRUE(qel::SeedProgramFolder(QEL_BUILD_DIR "/dist", folder));
    std::ofstream(folder + "Qel_Config.ini") << "[Interface]\nLanguage=English\nSolution=Default\n";
    {
        qel::component::ComponentLibrary library;
        ASSERT_TRUE(library.Load(QEL_KORVANE_LIBRARY)) << library.Error();
        ASSERT_EQ(library.Register(folder + "registry.ini"), 0);
    }
    CInitLanguage::GetInstance()->Init(folder);
    ASSERT_TRUE(CInitLanguage::GetInstance()->SelectFromConfig());
    qel::toolkit::LoadToolkitSkin(folder, CInitLanguage::GetInstance()->GetInterfacePath());
    CClientConfig::GetInstance()->LoadSettings(folder + "Qel_Config.ini");
    CQelClientDlg main{ProgramContext()};
    ASSERT_TRUE(main.Create(IDD_QELCLIENT_DIALOG));
    CLiveWiring live(main);
    ASSERT_TRUE(live.Start(""));
    {
        CEMapWiring emap(main, live);
        ASSERT_TRUE(emap.Start());
        main.ShowWindow(SW_SHOW);
        CElectricMapDlg* window = emap.Window();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->IsWindowVisible());  // made hidden with the main window
        EXPECT_TRUE(window->MapControl().Exists());
        EXPECT_NE(CConfigHandler::GetInstance()->EMapFetcher(), nullptr);
        ASSERT_TRUE(main.Hooks().loadMapXml);
        EXPECT_TRUE(main.Hooks().loadMapXml(1));  // no map fetched yet: the control stays empty

        ClientBarHost().OpenFeatureWindow(IDC_RIGHT_ELECMAP);
        EXPECT_TRUE(window->IsWindowVisible());
        // The button again gives the shown window the focus; its close hides it.
        ClientBarHost().OpenFeatureWindow(IDC_RIGHT_ELECMAP);
        EXPECT_TRUE(window->IsWindowVisible());
        window->SendMessage(WM_COMMAND, IDC_FRAME_CLOSE, 0);
        EXPECT_FALSE(window->IsWindowVisible());
        emap.Stop();
        EXPECT_EQ(CConfigHandler::GetInstance()->EMapFetcher(), nullptr);
        EXPECT_FALSE(main.Hooks().loadMapXml);
        ClientBarHost().OpenFeatureWindow(IDC_RIGHT_ELECMAP);  // no window: nothing
    }
    live.Stop();
    main.DestroyWindow();
}

}  // namespace
