// The interface set's edit image ("EditImage_Normal" of "public_config.ini") and its four combo
// images ("ComboImage_Up", "_Down", "_Over", "_Disable"): LoadToolkitSkin keeps them, and every
// dialog gives them to its skinned edits and combo boxes through ApplySharedEditSkin and
// ApplySharedComboSkin. UI thread only.
#pragma once

#include "platform/ui/gdi.h"
#include "platform/ui/wintypes.h"

class CEditEx;
class CSkinCbx;

namespace qel::toolkit {

// Keeps a copy of image; an empty bitmap forgets the kept one.
void SetSharedEditImage(const CBitmap& image);
// The kept image, or none.
HBITMAP SharedEditImage();
// Gives edit the kept image and the shared skin's text colour. A skinned edit draws no frame of
// its own: without the image it cannot be told from the dialog under it.
void ApplySharedEditSkin(CEditEx& edit);

// Keeps copies of the combo images (normal, pressed, hover, disabled); empty bitmaps forget them.
void SetSharedComboImages(const CBitmap& normal, const CBitmap& pressed, const CBitmap& hover, const CBitmap& disabled);
// The kept combo image of a state (0 normal, 1 pressed, 2 hover, 3 disabled), or none.
HBITMAP SharedComboImage(int state);
// Gives combo the kept images and the shared skin's text colour. A skinned combo box draws no frame
// of its own: without the images only its text is seen.
void ApplySharedComboSkin(CSkinCbx& combo);

}  // namespace qel::toolkit
