/*
 * Creates the information centre, gives it to the main window and keeps a plain pointer to it.
 * Later calls that go through Centre first check that the main window still holds that same
 * object.
 */
#include "client/app/infocentrewiring.h"

#include <memory>
#include <utility>

#include "client/app/programcontext.h"
#include "client/infocentre/allinfodlg.h"
#include "client/mainwnd/qelclientdlg.h"

CInfoCentreWiring::CInfoCentreWiring(CQelClientDlg& main, InfoCentreHooks hooks) : main_(main)
{
    InfoCentreServices services = DefaultInfoCentreServices(ProgramContext());
    // Size and frame are queried on demand, since the window does not exist yet; until it does,
    // the frame is an empty rectangle.
    services.mainWindowSize = [&main] { return SIZE{main.WindowWidth(), main.WindowHeight()}; };
    services.mainWindowRect = [&main] {
        RECT frame{};
        if (main.GetSafeHwnd() != 0)
            main.GetWindowRect(&frame);
        return frame;
    };
    services.hooks = std::move(hooks);
    auto centre = std::make_unique<CAllInfoDlg>(std::move(services), &main);
    centre_ = centre.get();
    main.SetInfoCentre(std::move(centre));
}

void CInfoCentreWiring::Start(IInfoLineSink* fallback)
{
    // With a centre but no information box, the centre becomes the first sink and fallback the
    // second; with neither, fallback is both.
    IInfoLineSink* box = main_.InfoBoxSink() != nullptr ? main_.InfoBoxSink() : fallback;
    main_.SetInfoSinks(Centre() != nullptr ? static_cast<IInfoLineSink*>(centre_) : fallback, box);
}

void CInfoCentreWiring::SetHooks(InfoCentreHooks hooks)
{
    if (centre_ != nullptr)
        centre_->SetHooks(std::move(hooks));
}

CAllInfoDlg* CInfoCentreWiring::Centre() const
{
    return centre_ != nullptr && main_.AllInfo() == centre_ ? centre_ : nullptr;
}

void CInfoCentreWiring::SignalDealReply(int result, std::string text)
{
    if (CAllInfoDlg* centre = Centre())
        centre->SignalDealReply(result, std::move(text));
}
