// What the configuration handler asks of the main window, handed to it where the program is wired
// (CConfigHandler::SetHost). UI thread.
#pragma once

class IConfigHandlerHost {
public:
    virtual ~IConfigHandlerHost() = default;
    // Empties the panels that show the organisation before it changes.
    virtual void ClearPanelData() = 0;
    // Fills them again from the organisation copy.
    virtual void ReloadPanelData() = 0;
    // Hides the popup panels: the user was deleted or locked.
    virtual void HidePopupPanels() = 0;
};
