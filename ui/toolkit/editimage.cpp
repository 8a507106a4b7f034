/*
 * Keeps one edit image and four combo images for the whole process and hands them, with the shared
 * font colour, to skinned controls. Setting an image replaces the kept copy, and the apply
 * functions pass on the handles of those copies. The images therefore have to be set before the
 * controls are skinned.
 */
#include "ui/toolkit/editimage.h"

#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinedit.h"

namespace qel::toolkit {

namespace {

CBitmap& KeptImage()
{
    static CBitmap image;
    return image;
}

CBitmap (&KeptComboImages())[4]
{
    static CBitmap images[4];
    return images;
}

void Keep(CBitmap& kept, const CBitmap& image)
{
    // Deleting first means that an empty image simply leaves nothing kept. The deep copy makes the
    // kept picture independent of the caller's bitmap.
    kept.DeleteObject();
    if (auto picture = CBitmap::ImageOf(image.m_hObject); picture && !picture->isNull())
        kept.CreateFromImage(picture->copy());
}

}  // namespace

void SetSharedEditImage(const CBitmap& image)
{
    Keep(KeptImage(), image);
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

void SetSharedComboImages(const CBitmap& normal, const CBitmap& pressed, const CBitmap& hover, const CBitmap& disabled)
{
    const CBitmap* given[4] = {&normal, &pressed, &hover, &disabled};
    for (int i = 0; i < 4; ++i)
        Keep(KeptComboImages()[i], *given[i]);
}

HBITMAP SharedComboImage(int state)
{
    if (state < 0 || state > 3)
        return 0;
    return KeptComboImages()[state].m_hObject;
}

void ApplySharedComboSkin(CSkinCbx& combo)
{
    CBitmap(&images)[4] = KeptComboImages();
    // The normal image alone decides whether the set of four is applied.
    if (images[0].m_hObject != 0)
        combo.SetBitmaps(images[0].m_hObject, images[1].m_hObject, images[2].m_hObject, images[3].m_hObject);
    combo.SetTextColor(GetSharedSkin().fontColor);
}

}  // namespace qel::toolkit
