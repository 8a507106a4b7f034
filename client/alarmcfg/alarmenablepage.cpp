#include "client/alarmcfg/alarmenablepage.h"

int CAlarmEnablePage::LoadArming()
{
    return 0;
}

int CAlarmEnablePage::SaveArming()
{
    return 1;
}

void CAlarmEnablePage::ClearPage() {}

void CAlarmEnablePage::ReloadTree() {}

void CAlarmEnablePage::InitDeviceChecks(HTREEITEM /*root*/) {}

void CAlarmEnablePage::SetSchemeId(int /*schemeId*/) {}
