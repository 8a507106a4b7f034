// The client's own window messages and the command ids that cross from one window to another
// (the control keyboard's among them), named once. Every WM_USER / WM_APP number of the client is
// a row of the tables below; a window that sends, posts or takes one names it from here
// (scripts/check-codes.sh fails on a WM_USER + n written anywhere else).
#pragma once

#include <cstddef>

#include "platform/ui/wintypes.h"

// The client's messages above WM_USER: X(name, number above WM_USER). A comment after a row says
// who takes it and what wParam and lParam carry.
#define QEL_USER_MESSAGES(X)                                                                                      \
    X(WM_LOGIC_MESSAGE, 100)           /* main window: a logic record or an alarm event, by its key */            \
    X(WM_TREE_DROP_VIDEO, 101)         /* main window: a tree item dropped (drag kind 1): node, point */          \
    X(WM_TREE_DROP_LIST, 102)          /* a list's parent: a tree item dropped on it: node, row */                \
    X(WM_TREE_DROP_EDIT, 103)          /* an edit's parent: a tree item dropped on it: node */                    \
    X(WM_VIDEO_SET_LAYOUT, 104)        /* the grid: window count, 1 keeps the selection */                        \
    X(WM_SHOW_INFO_CENTRE, 105)        /* main window: bring up the information centre */                         \
    X(WM_LEAVE_FULL_SCREEN, 106)       /* main window: the grid leaves full screen */                             \
    X(WM_INFO_CONFIRMED, 107)          /* a list page's owner: an entry was confirmed: page, entry */             \
    X(WM_SKIN_SLIDER_POS, 108)         /* a skin slider's parent: the position on release */                      \
    X(WM_TRAY_ICON, 109)               /* main window: the tray icon's mouse events */                            \
    X(WM_RESTART_CLIENT, 110)          /* main window: restart the client */                                      \
    X(WM_ALARM_CONFIG_CLOSED, 111)     /* alarm configuration's owner: the "saved" flag */                        \
    X(WM_TREE_DROP_COMBO, 112)         /* a combo box's parent: a tree item dropped on it: node */                \
    X(WM_ALARM_VIDEO_NORMAL_SIZE, 113) /* the alarm video window leaves full screen */                            \
    X(WM_SHOW_LOCK, 114)               /* main window: the lock screen */                                         \
    X(WM_TOGGLE_MAXIMISED, 115)        /* main window: maximised <-> the previous rectangle */                    \
    X(WM_RIGHT_TOOL_TREE_POPUP, 116)   /* the right tool bar: make its device-tree pop-up */                      \
    X(WM_TREE_DROP_VIDEO2, 118)        /* main window: a tree item dropped (drag kind 2): node, point */          \
    X(WM_TALK_UPDATE_BUTTONS, 119)     /* the talk dialog: its buttons follow the talk's state */                 \
    X(WM_NOTIFIER_CLICKED, 123)        /* a notifier's owner: the notifier was clicked */                         \
    X(WM_PLAYBACK_FILE_END, 124)       /* the playback window: a local file ended: window, opening */             \
    X(WM_ALARM_STOP_MAP_FLASH, 200)    /* main window: the e-map stops flashing */                                \
    X(WM_EMAP_OPEN_NODE_LIST, 201)     /* the e-map window: open the list of a node */                            \
    X(WM_TREE_DROP_TVTASK, 202)        /* main window: a tree item dropped (drag kind 3, a TV-wall task) */       \
    X(WM_TREE_DROP_ALARMLINK, 203)     /* main window: a tree item dropped (drag kind 4, an alarm link) */        \
    X(WM_TVWALL_SCREEN_SELECTED, 210)  /* the screen grid's parent: screen (1-based), window (1-based, 0 none) */ \
    X(WM_TVWALL_SPLIT_CHANGED, 211)    /* the screen grid's parent: a split changed: screen (0-based) */          \
    X(WM_TVWALL_DECODER_COMMAND, 212)  /* the screen grid's parent: a decoder command id (32853-32855) */         \
    X(WM_TVWALL_PUSH_LIST, 213)        /* the TV-wall task dialog: push its list */                               \
    X(WM_FACE_RECOGNIZE_ARRIVED, 214)  /* the face recognition window: an IVS alarm id */                         \
    X(WM_FACE_DETECT_ARRIVED, 215)     /* the face list: an IVS alarm id, alarm type 104 */                       \
    X(WM_FACE_MATCH_ARRIVED, 216)      /* the face match list: an IVS alarm id, alarm type 105 */                 \
    X(WM_ALARMLINK_ALARM_SOURCE, 217)  /* the alarm-link tree's owner: the chosen alarm source node */            \
    X(WM_ALARMLINK_VIDEO_SOURCE, 218)  /* the alarm-link tree's owner: the chosen video source node */            \
    X(WM_TIMELINE_CLICK, 1000)         /* the time line's parent: a click (button up) */                          \
    X(WM_TIMELINE_DBLCLK, 1001)        /* the time line's parent: a double click */                               \
    X(WM_MARKER_PRESSED, 5425)         /* a marker button's parent: pressed */                                    \
    X(WM_MARKER_RELEASED, 5426)        /* a marker button's parent: released */                                   \
    X(WM_MARKER_DRAGGED, 5427)         /* a marker button's parent: dragged */

// The client's messages above WM_APP: X(name, number above WM_APP).
#define QEL_APP_MESSAGES(X) X(WM_TVWALL_APPLY_SPLIT, 344) /* the screen grid to itself: apply a split command */

// Command ids (WM_COMMAND) that one window sends another, and the control ids the control
// keyboard presses: X(name, id).
#define QEL_CROSS_COMMANDS(X)                                                                                      \
    X(IDC_CONTEXT_CANCEL, 1306)   /* a keyboard context dialog's Cancel (or Exit) button */                        \
    X(IDC_CONTEXT_OK, 1424)       /* a keyboard context dialog's OK button */                                      \
    X(IDC_LOGIN_OK, 2301)         /* the login dialog's OK button */                                               \
    X(IDC_LOGIN_CANCEL, 2302)     /* the login dialog's Cancel button */                                           \
    X(IDC_RIGHT_TREELIST, 10001)  /* main window: show or hide the device tree panel */                            \
    X(ID_INFO_CENTRE_OPEN, 11026) /* the information centre: the keyboard's key 5 on its list */                   \
    X(ID_LAYOUT_1, 32771)         /* main window: the layout menu's items, 1 window ... */                         \
    X(ID_LAYOUT_4, 32772)                                                                                          \
    X(ID_LAYOUT_6, 32773)                                                                                          \
    X(ID_LAYOUT_8, 32774)                                                                                          \
    X(ID_LAYOUT_9, 32775)                                                                                          \
    X(ID_LAYOUT_13, 32776)                                                                                         \
    X(ID_LAYOUT_16, 32777)                                                                                         \
    X(ID_LAYOUT_20, 32778)                                                                                         \
    X(ID_LAYOUT_25, 32779)                                                                                         \
    X(ID_LAYOUT_36, 32780)           /* ... 36 windows */                                                          \
    X(ID_SCREEN_FULL, 32781)         /* main window: the grid full screen */                                       \
    X(ID_WINDOW_AUDIO, 32800)        /* the grid: sound of the selected window on or off */                        \
    X(ID_WINDOW_SNAPSHOT, 32807)     /* the grid: snapshot of the selected window */                               \
    X(ID_WINDOW_LOCAL_RECORD, 32808) /* the grid: local recording of the selected window */                        \
    X(ID_TREE_START_TALK, 32809)     /* the device tree's talk; the keyboard's video key sends it the PTZ panel */ \
    X(ID_SCALE_FILL, 34701)          /* the grid: window scale, fill ... */                                        \
    X(ID_SCALE_4_3, 34702)                                                                                         \
    X(ID_SCALE_16_9, 34703) /* ... 16:9 */

#define QEL_USER_MESSAGE_CONSTANT(name, number) inline constexpr UINT name = WM_USER + number;
#define QEL_APP_MESSAGE_CONSTANT(name, number) inline constexpr UINT name = WM_APP + number;
#define QEL_COMMAND_CONSTANT(name, id) inline constexpr UINT name = id;
QEL_USER_MESSAGES(QEL_USER_MESSAGE_CONSTANT)
QEL_APP_MESSAGES(QEL_APP_MESSAGE_CONSTANT)
QEL_CROSS_COMMANDS(QEL_COMMAND_CONSTANT)
#undef QEL_USER_MESSAGE_CONSTANT
#undef QEL_APP_MESSAGE_CONSTANT
#undef QEL_COMMAND_CONSTANT

// The tables as data: one name per number is checked below.
struct WindowCode {
    const char* name;
    UINT value;
};

#define QEL_USER_MESSAGE_ROW(name, number) WindowCode{#name, WM_USER + number},
#define QEL_APP_MESSAGE_ROW(name, number) WindowCode{#name, WM_APP + number},
#define QEL_COMMAND_ROW(name, id) WindowCode{#name, id},
inline constexpr WindowCode kClientMessages[] = {QEL_USER_MESSAGES(QEL_USER_MESSAGE_ROW)
                                                     QEL_APP_MESSAGES(QEL_APP_MESSAGE_ROW)};
inline constexpr WindowCode kCrossCommands[] = {QEL_CROSS_COMMANDS(QEL_COMMAND_ROW)};
#undef QEL_USER_MESSAGE_ROW
#undef QEL_APP_MESSAGE_ROW
#undef QEL_COMMAND_ROW

namespace windowcodes_detail {
template <size_t N>
constexpr bool AllDistinct(const WindowCode (&codes)[N])
{
    for (size_t i = 0; i < N; ++i)
        for (size_t j = i + 1; j < N; ++j)
            if (codes[i].value == codes[j].value)
                return false;
    return true;
}
}  // namespace windowcodes_detail

// One name per number: a message or command added twice does not build.
static_assert(windowcodes_detail::AllDistinct(kClientMessages), "two names for one client message");
static_assert(windowcodes_detail::AllDistinct(kCrossCommands), "two names for one cross-window command");
