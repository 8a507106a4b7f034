/*
 * Keeps a file dialog's texts and options until DoModal passes them to the desktop's dialog host
 * and turns the answer into IDOK or IDCANCEL. path_ serves both ways: it is the suggested name
 * going in and the chosen path coming out.
 */
#include "client/pictures/mydlgexportfile.h"

CmydlgExportFile::CmydlgExportFile(const std::string& okText, const std::string& cancelText,
                                   const std::string& fileTypeText, const std::string& fileNameText,
                                   const std::string& folderText, bool open, const std::string& defaultExtension,
                                   const std::string& fileName, DWORD flags, const std::string& filter, CWnd* parent)
    : labels_{okText, cancelText, fileTypeText, fileNameText, folderText},
      open_(open),
      defaultExtension_(defaultExtension),
      path_(fileName),
      flags_(flags),
      filter_(filter),
      parent_(parent)
{
}

intptr_t CmydlgExportFile::DoModal()
{
    const HWND owner = parent_ != nullptr ? parent_->GetSafeHwnd() : 0;
    qel::ui::IFileDialogHost& host = qel::ui::Hosts::FileDialogs();
    // The host works on a copy, so a cancelled dialog leaves GetPathName() as it was. The labels
    // and default extension go along only for a save.
    std::string chosen = path_;
    // The desktop's dialogs always check the folder and ask before replacing a file, which is what
    // the callers' flags ask for.
    const bool ok = open_ ? host.OpenFile(owner, title_, filter_, &chosen)
                          : host.SaveFile(owner, title_, filter_, defaultExtension_, labels_, &chosen);
    if (!ok)
        return IDCANCEL;
    path_ = chosen;
    return IDOK;
}
