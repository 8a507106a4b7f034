// What the face windows reach outside themselves: the data store with the face records, the
// language, the pictures on disk, the cursor and the monitor's work area. The defaults serve the
// running client; tests hand in their own. UI thread.
#pragma once

#include <QImage>
#include <functional>
#include <string>

#include "client/shell/clientcontext.h"
#include "platform/ui/wintypes.h"
#include "ui/toolkit/windowcodes.h"

class CDataCenter;
class ClientContext;

// The main window sends the face windows WM_FACE_DETECT_ARRIVED and WM_FACE_MATCH_ARRIVED (wParam the
// IVS alarm id, lParam the alarm type).

inline constexpr UINT IDD_FACE_RECOGNIZE_DLG = 350;
inline constexpr UINT IDD_FACE_LIST_DLG = 355;
inline constexpr UINT IDD_MATCH_LIST_DLG = 356;
inline constexpr int IDB_COLLAPSE_BAR = 353;
inline constexpr int IDB_FACE_PLACEHOLDER = 354;

struct FaceWindowServices {
    // The client context the defaults come from (the store, the language, the program folder);
    // without one there is no store, texts stay untranslated and no resource picture is found.
    const ClientContext* context = nullptr;
    std::function<CDataCenter*()> store;
    Translator translate;
    // The picture of a file; a null image when it is missing or cannot be read.
    std::function<QImage(const std::string&)> loadPicture;
    // The placeholder face (bitmap 354).
    std::function<QImage()> placeholder;
    // The collapse bar's pieces (bitmap 353).
    std::function<QImage()> collapseBar;
    // The cursor in screen coordinates.
    std::function<POINT()> cursorPos;
    // The work area of the monitor that holds the window.
    std::function<RECT(HWND)> workArea;
    std::function<void(const std::string&)> deleteFile;
};

// Services of the running client (the current logic module's store, the language, the files).
FaceWindowServices DefaultFaceWindowServices(const ClientContext& context);
// Every member that is empty in services gets its default.
void FillFaceWindowServices(FaceWindowServices* services);
// A face window's dialog template: a pop-up of cx x cy dialog units.
void RegisterFaceWindowTemplate(UINT id, int cx, int cy);
