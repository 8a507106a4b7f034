// CmydlgExportFile: the desktop's file dialog with its own texts on the OK and Cancel buttons and
// the file type, file name and folder labels (the picture query's and the record list's "Save
// As"). It runs through the desktop's file-dialog host. UI thread only.
#pragma once

#include <string>

#include "platform/ui/cwnd.h"
#include "platform/ui/hosts.h"

inline constexpr DWORD OFN_READONLY = 0x1;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
inline constexpr DWORD OFN_HIDEREADONLY = 0x4;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;

class CmydlgExportFile {
public:
    // The five texts in the order OK, Cancel, file type, file name, folder; then the usual file
    // dialog arguments: open (else save), default extension (without its dot), suggested file
    // name, flags, filter ("JPG Files (*.jpg) | *.jpg|") and owner.
    CmydlgExportFile(const std::string& okText, const std::string& cancelText, const std::string& fileTypeText,
                     const std::string& fileNameText, const std::string& folderText, bool open,
                     const std::string& defaultExtension, const std::string& fileName, DWORD flags,
                     const std::string& filter, CWnd* parent);

    void SetTitle(const std::string& title) { title_ = title; }
    // IDOK with the chosen path, IDCANCEL when the operator cancelled.
    intptr_t DoModal();
    const std::string& GetPathName() const { return path_; }
    DWORD Flags() const { return flags_; }

private:
    qel::ui::FileDialogLabels labels_;
    bool open_ = false;
    std::string defaultExtension_;
    std::string path_;
    DWORD flags_ = 0;
    std::string filter_;
    CWnd* parent_ = nullptr;
    std::string title_;
};
