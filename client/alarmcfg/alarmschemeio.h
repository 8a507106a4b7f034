// CAlarmSchemeFileIo: the alarm scheme dialog's export and import of its schemes to and from a
// file, with the checks and messages of each step. The dialog keeps the state; this class holds
// the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/alarmcfg/alarmschemedlg.h"

class CAlarmSchemeFileIo {
public:
    explicit CAlarmSchemeFileIo(CAlarmSchemeDlg& owner) : owner_(owner) {}

    void OnExport();
    // Export's and import's steps (false: stopped, the message shown).
    bool ExportTo(const std::string& file);
    void OnImport();
    bool ImportFrom(const std::string& file);

private:
    CAlarmSchemeDlg& owner_;
};
