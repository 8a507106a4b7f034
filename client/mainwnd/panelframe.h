// An empty panel of the main window: a bordered frame with the panel's name, for a panel whose
// own window is not built yet. It has the size the panel's skin would give it, so the main
// window lays it out as it will lay out the real one. UI thread only.
#pragma once

#include <string>

#include "platform/ui/cdialog.h"

class CPanelFrame : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPanelFrame)

    CPanelFrame(std::string name, SIZE size) : name_(std::move(name)), size_(size) {}

    const std::string& Name() const { return name_; }
    // Registers a child template of this id when none is registered (a real panel brings its
    // own), then creates the frame as a child of parent.
    BOOL CreateFrame(UINT templateId, CWnd* parent);
    // A window that fills the frame and follows its size (a panel hosted in the frame); null none.
    void SetContent(CWnd* content);

protected:
    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    CWnd* content_ = nullptr;
    std::string name_;
    SIZE size_;
};
