// CAlarmLinkPage: the linkage page of the alarm configuration dialog (template 151).
#pragma once

#include "platform/ui/cdialog.h"

class CAlarmLinkPage : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAlarmLinkPage)

    void Load();
    // The upload's result.
    int Save();
    void ReloadTree();
    // 1 when it closed an open sub-dialog.
    int CloseSubDialogs();
    void SetSchemeId(int schemeId);
};
