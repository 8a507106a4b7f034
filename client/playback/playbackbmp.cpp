/*
 * Keeps the owner window, skin file and translator it is given, then creates the skinned close
 * button from them.
 */
#include "client/playback/playbackbmp.h"

#include "client/playback/playbackids.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/skincommon.h"

void CPlaybackBmp::Load(CWnd* owner, const std::string& skinFile, const Translator& translate)
{
    owner_ = owner;
    file_ = skinFile;
    translate_ = translate;
    LoadControls();
}

void CPlaybackBmp::LoadControls()
{
    // The last test keeps the button single: a later Load replaces the stored values, but the
    // existing button keeps its place and tooltip.
    if (owner_ == nullptr || owner_->GetSafeHwnd() == 0 || m_close.GetSafeHwnd() != 0)
        return;
    RECT client{};
    owner_->GetClientRect(&client);
    RECT close{client.right - 26, 4, client.right - 4, 22};
    qel::toolkit::ReadSkinRect(file_, "MainButtons", "Close_Position", &close);
    m_close.Create("X", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, close, owner_, IDC_PLAYBACK_CLOSE);
    m_close.SetTextColor(RGB(230, 230, 230));
    m_close.SetToolTipText(translate_("Close"));
}
