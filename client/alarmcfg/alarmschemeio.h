// CAlarmSchemeFileIo: the alarm scheme dialog's export and import of its schemes to and from a
// file, with the checks and messages of each step. It reaches the data store and the server
// through the configuration's services and the dialog only through IAlarmSchemeFileHost. UI
// thread only.
#pragma once

#include <string>

#include "client/alarmcfg/alarmcfgservices.h"
#include "platform/ui/wintypes.h"

// What the export and import reach of the dialog that owns them.
class IAlarmSchemeFileHost {
public:
    // The window the file choosers belong to.
    virtual HWND FileDialogOwner() const = 0;
    // A message box over the dialog; the button chosen.
    virtual int Tell(const std::string& text, UINT style) = 0;
    // Refills the dialog from the scheme list in force.
    virtual void LoadSchemes() = 0;

protected:
    ~IAlarmSchemeFileHost() = default;
};

class CAlarmSchemeFileIo {
public:
    // services: the data store with the list being edited, the fetch and the upload of parts.
    CAlarmSchemeFileIo(IAlarmSchemeFileHost& host, const AlarmConfigServices& services)
        : host_(host), services_(services), tr_(services.context)
    {
    }

    void OnExport();
    void OnImport();

private:
    // Export's and import's steps (false: stopped, the message shown).
    bool ExportTo(const std::string& file);
    bool ImportFrom(const std::string& file);

    IAlarmSchemeFileHost& host_;
    const AlarmConfigServices& services_;
    const Translator tr_;
};
