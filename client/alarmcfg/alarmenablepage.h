// CAlarmEnablePage: the arming page of the alarm configuration dialog (template 152).
#pragma once

#include "platform/ui/cdialog.h"

class CAlarmEnablePage : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAlarmEnablePage)

    int LoadArming();
    // The upload's result.
    int SaveArming();
    void ClearPage();
    void ReloadTree();
    void InitDeviceChecks(HTREEITEM root);
    void SetSchemeId(int schemeId);
};
