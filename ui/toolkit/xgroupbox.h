// CXGroupBox: a group box that carries a font of its own (by default "MS Shell Dlg", 8 points)
// whatever font its dialog gives its other controls. UI thread only.
#pragma once

#include <string>

#include "platform/ui/controls.h"

class CXGroupBox : public CButton {
public:
    QEL_DECLARE_RUNTIME_CLASS(CXGroupBox)

    // Takes effect at once when the box exists, else when it is attached.
    void SetFont(const std::string& face, int points);

protected:
    void OnWidgetAttached() override;

private:
    void Apply();

    std::string face_ = "MS Shell Dlg";
    int points_ = 8;
};
