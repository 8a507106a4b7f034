// A dialog built only from the window layer: buttons, edits, a combo, a report list, a tree, tabs,
// a progress bar, a context menu and a video surface fed from a thread of its own (a moving test
// picture). It shows the layer at work and is the layer's named screenshot window.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "platform/ui/cdialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/videosurfacewnd.h"

class CSampleDialog : public CDialog {
public:
    static constexpr UINT kTemplateId = 900;
    static constexpr UINT IDC_NAME = 2001, IDC_STREAM = 2002, IDC_LIST = 2003, IDC_TREE = 2004, IDC_VIDEO = 2005,
                          IDC_MENU = 2006, IDC_TABS = 2007, IDC_PROGRESS = 2008, IDC_PASSWORD = 2009;
    static constexpr UINT ID_SNAPSHOT = 32794, ID_RECORD = 32795;

    CSampleDialog();
    ~CSampleDialog() override;
    static void RegisterTemplate();

    // The publisher thread: frames of the video size at about 25 per second until StopVideo.
    void StartVideo();
    void StopVideo();
    CVideoSurfaceWnd& Video() { return video_; }
    UINT LastMenuCommand() const { return lastCommand_; }

    BOOL OnInitDialog() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    CVideoSurfaceWnd video_;
    std::thread publisher_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> published_{0};
    UINT lastCommand_ = 0;
};
