// The shared skin as the talk dialogs wear it: buttons rounded in the dialog colours, combo boxes
// with the shared combo pictures, the text colour, the dialog font and the shared scroll bar, and
// check boxes that read on the dark ground.
#pragma once

class CSkinCbx;
class CWinXPButtonST;
class CFont;
class CWnd;

namespace qel::talk {

void SkinButton(CWinXPButtonST& button);
// font: the dialog's font (kept by the dialog), or null for the combo's own.
void SkinCombo(CSkinCbx& combo, const CFont* font);
// The check boxes of a control (a tree's items, a check box button) in the skin's text colour: a
// light frame and a light tick on the dark ground, dimmed while the control is disabled. The
// control must have its window.
void SkinCheckBoxes(CWnd& control);

}  // namespace qel::talk
