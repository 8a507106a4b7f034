// The shared skin as the talk dialogs wear it: buttons rounded in the dialog colours, combo boxes
// with the shared combo pictures, the text colour, the dialog font and the shared scroll bar (their
// check boxes: client/skin/checkskin.h).
#pragma once

class CSkinCbx;
class CWinXPButtonST;
class CFont;

namespace qel::talk {

void SkinButton(CWinXPButtonST& button);
// font: the dialog's font (kept by the dialog), or null for the combo's own.
void SkinCombo(CSkinCbx& combo, const CFont* font);

}  // namespace qel::talk
