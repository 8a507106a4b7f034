/*
 * Builds the face windows, links them to each other and to the snapping manager through raw
 * pointers, then moves their ownership to the main window. The pointers kept here stay usable only
 * as long as the main window keeps those windows.
 */
#include "client/app/facewiring.h"

#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/face/facelist.h"
#include "client/face/facerecognizedlg.h"
#include "client/face/matchlist.h"
#include "client/face/wndsnapmanager.h"
#include "client/mainwnd/qelclientdlg.h"

CFaceWiring::CFaceWiring(CQelClientDlg& main, FaceWindowServices services) : snap_(std::make_unique<CWndSnapManager>())
{
    if (services.context == nullptr)
        services.context = &ProgramContext();
    FillFaceWindowServices(&services);
    auto faceList = std::make_unique<CFaceList>(&main, services, snap_.get());
    auto matchList = std::make_unique<CMatchList>(&main, services, snap_.get());
    // Taken before the unique_ptrs are moved into the main window, which leaves them null.
    faceList_ = faceList.get();
    matchList_ = matchList.get();
    CMatchList* below = matchList_;
    matchList_->SetFaceList(faceList_);
    faceList_->SetMatchList(matchList_, [below] { below->PlaceBelowFaceList(); });
    snap_->SetAnchorWindow(faceList_);
    snap_->AddWindow(matchList_);
    auto faceRecognize = std::make_unique<CFaceRecognizeDlg>(&main, services);
    faceRecognize_ = faceRecognize.get();
    main.SetFacePanels(std::move(faceRecognize), std::move(faceList), std::move(matchList));
    // A new login: the lists show themselves again on arrivals though the operator closed them.
    CFaceList* faces = faceList_;
    CConfigHandler::GetInstance()->Ui().loggedInAgain = [faces, below] {
        faces->ResetClosed();
        below->ResetClosed();
    };
}

CFaceWiring::~CFaceWiring()
{
    // The hook captured raw pointers to both lists, so it is cleared to keep a later login from
    // calling through them.
    CConfigHandler::GetInstance()->Ui().loggedInAgain = nullptr;
}
