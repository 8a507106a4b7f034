// Check boxes and edit boxes that read on the skin's dark ground: a light frame and a light tick in
// the skin's text colour, where the platform's indicator takes its colours from the dark ground
// itself; an edit box framed in the same colour.
#pragma once

class CEditEx;
class CWnd;

namespace qel::bars {

// The check boxes of a control (a tree's items, a check box button) in the skin's text colour,
// dimmed while the control is disabled. The control must have its window.
void SkinCheckBoxes(CWnd& control);

// An edit box that shows on the skin's dark ground: a light frame and its text in the skin's text
// colour on the skin's edit colour. The edit must have its window.
void SkinEditBox(CEditEx& edit);

}  // namespace qel::bars
