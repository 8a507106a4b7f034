// CPlaybackBmp: the playback window's skin object. It reads "playback_config.ini" of the
// interface set and holds the window's one skinned button, the close button (control 10020) at
// [MainButtons] "Close_Position", or at the window's top right corner when the file has none.
// The window's background, title and the other controls' places are drawn and read by the
// window's layout. UI thread only.
#pragma once

#include <string>

#include "client/shell/clientcontext.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"

class CPlaybackBmp : public CLoadBmp {
public:
    // Takes the skin file (its full path) and creates the close button in owner, once.
    void Load(CWnd* owner, const std::string& skinFile, const Translator& translate);

    CxSkinButton m_close;

protected:
    void LoadControls() override;

private:
    std::string file_;
    Translator translate_;
};
