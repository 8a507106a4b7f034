// What the PTZ panel's sub-dialogs share: the "System Prompt" box, and their
// skin ("PtzDialog_config.ini" of the interface set: the button images and the list colours). The
// images are read once, from the folder the first skinned control's services name.
// UI thread only.
#pragma once

#include <string>

#include "client/ptz/ptzdialogservices.h"
#include "client/shell/clientcontext.h"
#include "platform/ui/wintypes.h"

class CWnd;
class CxSkinButton;
class CListCtrlEx;
class CSkinCbx;
class CEditEx;

namespace ptzskin {

// ShowMessageBox over the owner with the caption "System Prompt"; both translated.
int Box(CWnd* owner, const Translator& translate, const std::string& text, UINT style = MB_ICONEXCLAMATION);
// Skins a button with the dialogs' button images (of the services' skin folder) and gives it its
// text, translated with the services' language.
void Button(CxSkinButton& button, const PtzDialogServices& services, const std::string& text);
// A full-row report list in the skin's colours.
void List(CListCtrlEx& list);
void Combo(CSkinCbx& combo, const PtzDialogServices& services);
void Edit(CEditEx& edit, const PtzDialogServices& services);

}  // namespace ptzskin
