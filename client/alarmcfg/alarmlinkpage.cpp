#include "client/alarmcfg/alarmlinkpage.h"

void CAlarmLinkPage::Load() {}

int CAlarmLinkPage::Save()
{
    return 1;
}

void CAlarmLinkPage::ReloadTree() {}

int CAlarmLinkPage::CloseSubDialogs()
{
    return 0;
}

void CAlarmLinkPage::SetSchemeId(int /*schemeId*/) {}
