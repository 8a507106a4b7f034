// The TV-wall screen grid: one TV wall of the TV-wall organisation drawn as up to 32 video-window
// controls, one per screen (and per big-screen part), each placed after the screen's position on
// the wall and scaled into the grid's client area. Every control shows the windows (the split) of
// the decoder output that drives its screen; screens that cannot be used show a state picture and
// are disabled. Big-screen parts of type 2 are blank areas painted in the wall colour.
//
// The grid keeps a selection (one screen and one window of it), offers a screen menu (splits
// trimmed by the decoder output's "maxsplitscreen" and the decoder type, and, when built with
// decoder commands, the three close commands) and tells its parent about every change by the
// messages below, sent synchronously. The owner (the TV-wall task editor, the alarm-link editor)
// reads the screen records, the screen count and the selection directly and drives the grid by
// the calls below. UI thread only.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "client/shell/clientcontext.h"
#include "client/video/drelmarctrl.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/cmenu.h"
#include "ui/toolkit/windowcodes.h"

class CDataCenter;
class TVWall;
class TVWallScreen;
class CVideoWndManageSink;
namespace qel::videownd {
class CVideoWndCtrl;
}

// The record of one screen control of the grid. Copies carry every field.
struct TVWallScreenInfo {
    int type = -1;                 // decoder type class: 1 or 2 as the screen's decodertype, 3 for any other
    std::string decoder;           // decoder id of the screen (up to 31 characters)
    int channel = -1;              // 0-based decoder output channel
    int split = 1;                 // windows the control shows: 1, 4, 9, 16, 25 or 36
    int mapCount = 0;              // windows the task editor fills from the live view; the grid never sets it
    bool usable = true;            // false while a state picture marks the screen unusable
    char name[256] = {};           // the screen's name
    bool firstDropPending = true;  // the task editor clears it after the screen's first drop
};

// Dialog template, control ids, menu and commands of the grid.
enum VideoWndManageIds : UINT {
    IDD_VIDEO_WND_MANAGE = 344,
    IDR_TVWALL_SCREEN_MENU = 139,
    IDC_TVWALL_SCREEN_FIRST = 10141,  // control k has id 10141 + k
    IDC_TVWALL_SCREEN_LAST = 10172,
    ID_TVWALL_SPLIT_1 = 32846,            // "OneScreen"
    ID_TVWALL_SPLIT_4 = 32847,            // "FourScreen"
    ID_TVWALL_SPLIT_9 = 32848,            // "NineScreen"
    ID_TVWALL_SPLIT_16 = 32849,           // "SixteenScreen"
    ID_TVWALL_SPLIT_25 = 32850,           // "TwentyFiveScreen"
    ID_TVWALL_SPLIT_36 = 32851,           // "ThirtySixScreen"
    ID_TVWALL_CLOSE_WINDOW = 32853,       // "CloseWindow"
    ID_TVWALL_CLOSE_DECODER = 32854,      // "CloseDecoder"
    ID_TVWALL_CLOSE_ALL_DECODER = 32855,  // "CloseAllDecoder"
};

// The grid tells its parent (SendMessage) WM_TVWALL_SCREEN_SELECTED (a mouse press, the context event or
// a split command), WM_TVWALL_SPLIT_CHANGED and WM_TVWALL_DECODER_COMMAND (a decoder command chosen
// while the grid has a record); their parameters are in the catalogue.
class CVideoWndManageDlg : public CDialog {
public:
    static constexpr int kScreens = 32;
    static constexpr int kWindowsPerScreen = 36;
    // The colour of a big screen's blank areas.
    static constexpr COLORREF kBlankColour = RGB(39, 95, 196);

    // decoderCommands nonzero adds the three decoder commands to the screen menu; context: the
    // menu's language, the interface set's state pictures, the skin's colours, the window limit
    // and the current data store (none: texts as they are, the control's own look, no store).
    CVideoWndManageDlg(CWnd* parent, int decoderCommands, const ClientContext* context = nullptr);
    ~CVideoWndManageDlg() override;

    // Makes the grid's window as a child of its parent (from template 344).
    BOOL Create(CWnd* parent = nullptr);
    // The data store the decoders are looked up in; the current logic module's when none is set.
    void SetDataStore(CDataCenter* store) { store_ = store; }

    // Builds the grid from wall: 0 for a null wall or one of zero width or height (nothing
    // changes), else 1. Screens and parts beyond the 32nd get no control.
    int LoadTvWall(const TVWall* wall);
    // Every used screen shows one window; window 1 of screen 1 is selected, no other screen.
    void ResetSplits();
    // For each index 0..size-1: window 0 of control i, the record's split, the record copied in,
    // control i's selection cleared; then window 0 of control 0 is selected.
    void RestoreScreens(std::map<int, TVWallScreenInfo> screens);
    // Shows the named state picture in that window (0-based) of a usable screen (0-based).
    void ShowStatePicture(int screen, int window, const char* name);
    // Every screen of that decoder becomes usable ("0") or unusable ("-4") as online is 1 or not.
    void SetDecoderOnline(const char* decoderId, int online);
    // Moves the controls in use to an empty rectangle.
    void HideScreens();
    // The full path of a state picture: <program>\<interface set>\OcxBmp\<name>.bmp.
    std::string GetStatePicturePath(const char* name) const;
    // The same path as wide characters into buffer (size characters with the terminator).
    void GetStatePicturePath(const char* name, wchar_t* buffer, size_t size) const;

    // The screen window under a point in screen coordinates: "screen-window" (both 1-based) and
    // that window selected, or empty (a point between windows keeps the selection).
    std::string HitTestWindow(POINT point);

    // The selection and the screen records (the owners read them; they write only the records).
    int ScreenCount() const { return m_nScreenCount; }
    int SelectedScreen() const { return m_nSelectedScreen; }
    int SelectedWindow() const { return m_nSelectedWindow; }
    std::map<int, TVWallScreenInfo>& Screens() { return m_mapScreens; }
    const std::map<int, TVWallScreenInfo>& Screens() const { return m_mapScreens; }
    // The record of a screen, none when the grid has none (never creates one).
    TVWallScreenInfo* FindScreen(int screen);
    const std::map<int, RECT>& BlankAreas() const { return m_mapBlankAreas; }

    // Screen control k (0..31) (none before the first load that needed it).
    qel::videownd::CVideoWndCtrl* ScreenControl(int k) const;
    // Windows made for controls so far (a load that reuses them makes none).
    int ControlWindowsMade() const { return windowsMade_; }

    // Events of the screen controls, menu and commands (public for the tests).
    void OnScreenMouseDown(int control, short window, short button, long x, long y);
    void OnScreenContextMenu(int control, long window, long x, long y);
    void ShowScreenMenu(int x, int y, int maxSplit, int type);
    void OnSplitCommand(UINT id);
    void OnDecoderCommand(UINT id);
    void ApplyPendingSplit();
    void SelectWindow(int screen, int window);
    // The split of a split command, 0 for another id.
    static int SplitOfCommand(UINT id);

    // Fields the owners read (they never write the first three).
    int m_nScreenCount = 0;
    int m_nSelectedScreen = 0;
    int m_nSelectedWindow = 0;
    std::map<int, TVWallScreenInfo> m_mapScreens;

protected:
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void PlaceScreen(int k, const TVWallScreen& screen, const RECT& rect);
    void ClearSelection(int k);
    int ControlAt(POINT clientPoint) const;
    CDataCenter* Store() const;
    bool HasWindow(int k) const;

    CWnd* parentWnd_ = nullptr;
    CDataCenter* store_ = nullptr;
    const ClientContext* const context_;
    const Translator translate_{context_};  // the menu's texts

    std::array<CDrelmarctrl1, kScreens> controls_;
    std::array<std::unique_ptr<qel::videownd::CVideoWndCtrl>, kScreens> ctrls_;
    std::array<std::unique_ptr<CVideoWndManageSink>, kScreens> sinks_;
    CMenu menu_;
    bool m_bSplitPending = false;
    int m_nPendingSplit = 0;
    std::map<int, RECT> m_mapBlankAreas;
    int m_nDecoderCommands = 0;
    int windowsMade_ = 0;
};
