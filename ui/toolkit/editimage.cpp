#include "ui/toolkit/editimage.h"

#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinedit.h"

namespace qel::toolkit {

namespace {

CBitmap& KeptImage()
{
    static CBitmap image;
    return image;
}

}  // namespace

void SetSharedEditImage(const CBitmap& image)
{
    KeptImage().DeleteObject();
    if (auto picture = CBitmap::ImageOf(image.m_hObject); picture && !picture->isNull())
        KeptImage().CreateFromImage(picture->copy());
}

HBITMAP SharedEditImage()
{
    return KeptImage().m_hObject;
}

void ApplySharedEditSkin(CEditEx& edit)
{
    if (KeptImage().m_hObject != 0)
        edit.SetBkBitmap(KeptImage().m_hObject);
    edit.SetTextColor(GetSharedSkin().fontColor);
}

}  // namespace qel::toolkit
