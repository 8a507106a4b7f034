// What every bar of the main window is: a child dialog of a template without controls, sized by
// its skin. UI thread only.
#pragma once

#include "client/skin/barskin.h"
#include "platform/ui/cdialog.h"

class CChildBar : public CDialog {
public:
    // Registers the bar's template: id, size in dialog units.
    CChildBar(UINT id, int cx, int cy) : id_(id) { qel::bars::RegisterChildTemplate(id, cx, cy); }

    // Creates the bar as a child of parent.
    BOOL Create(CWnd* parent) { return CDialog::Create(id_, parent); }

private:
    UINT id_;
};
