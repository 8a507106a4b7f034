// The interface set's edit image ("EditImage_Normal" of "public_config.ini"): LoadToolkitSkin
// keeps it, and every dialog gives it to its skinned edits through ApplySharedEditSkin. UI thread
// only.
#pragma once

#include "platform/ui/gdi.h"
#include "platform/ui/wintypes.h"

class CEditEx;

namespace qel::toolkit {

// Keeps a copy of image; an empty bitmap forgets the kept one.
void SetSharedEditImage(const CBitmap& image);
// The kept image, or none.
HBITMAP SharedEditImage();
// Gives edit the kept image and the shared skin's text colour. A skinned edit draws no frame of
// its own: without the image it cannot be told from the dialog under it.
void ApplySharedEditSkin(CEditEx& edit);

}  // namespace qel::toolkit
