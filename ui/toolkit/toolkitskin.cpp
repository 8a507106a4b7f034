/*
 * Reads one interface set's public_config.ini and hands its colours and images to the toolkit's
 * shared settings. Each image is optional: its file name is looked up under MainSettings, and an
 * empty name skips the load.
 */
#include "ui/toolkit/toolkitskin.h"

#include "ui/toolkit/editimage.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinpalette.h"
#include "ui/toolkit/skinscrollwnd.h"

namespace qel::toolkit {

void LoadToolkitSkin(const std::string& root, const std::string& setFolder)
{
    const std::string publicConfig = root + setFolder + "\\public_config.ini";
    CPopDlgFrame::LoadFrameSkin(root, setFolder, "public_config.ini");
    LoadSharedSkinColors(publicConfig);
    // Follows the colour load because the palette is taken from the shared skin.
    ApplySkinPalette(GetSharedSkin());
    CBitmap look;
    std::string lookFile = ReadSkinValue(publicConfig, "MainSettings", "ButtonLook");
    // The button look is replaced only after a successful load; the images below are passed on
    // even when their bitmap is still empty.
    if (!lookFile.empty() && LoadBitmapFile(root + setFolder + "\\" + lookFile, &look))
        CXButton::SetLookImage(look);
    CMessageDlg::SetSkinFolders(root, setFolder);
    CBitmap scrollbar;
    const std::string scrollbarFile = ReadSkinValue(publicConfig, "MainSettings", "ScrollbarImage");
    if (!scrollbarFile.empty())
        LoadBitmapFile(root + setFolder + "\\" + scrollbarFile, &scrollbar);
    SetSharedScrollbarImage(scrollbar);
    CBitmap edit;
    const std::string editFile = ReadSkinValue(publicConfig, "MainSettings", "EditImage_Normal");
    if (!editFile.empty())
        LoadBitmapFile(root + setFolder + "\\" + editFile, &edit);
    SetSharedEditImage(edit);
    // The array order must match the arguments of SetSharedComboImages: up, down, over, disabled.
    // One missing image doesn't hold back the other three.
    CBitmap combo[4];
    const char* comboKeys[4] = {"ComboImage_Up", "ComboImage_Down", "ComboImage_Over", "ComboImage_Disable"};
    for (int i = 0; i < 4; ++i) {
        const std::string comboFile = ReadSkinValue(publicConfig, "MainSettings", comboKeys[i]);
        if (!comboFile.empty())
            LoadBitmapFile(root + setFolder + "\\" + comboFile, &combo[i]);
    }
    SetSharedComboImages(combo[0], combo[1], combo[2], combo[3]);
}

}  // namespace qel::toolkit
