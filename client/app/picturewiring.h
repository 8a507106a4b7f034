// Puts the picture query into the main window's reach: the bottom tool bar's "PictureQuery" item
// makes the window on its first pick and shows it again later, and the window's tree is emptied
// and loaded again around organisation changes (the main window's panel hooks). Undone (the
// opener forgotten, the hooks given back, the window destroyed) before the main window goes. UI
// thread only.
#pragma once

#include <functional>
#include <memory>

class CQelClientDlg;
class CPicQueryDlg;

class CPictureWiring {
public:
    explicit CPictureWiring(CQelClientDlg& main);
    ~CPictureWiring();
    CPictureWiring(const CPictureWiring&) = delete;
    CPictureWiring& operator=(const CPictureWiring&) = delete;

    void Start();
    void Stop();

    // The bottom tool bar's pick: made the first time, shown again later.
    void OpenPictureQuery();
    CPicQueryDlg* PictureQuery() const { return query_.get(); }

private:
    CQelClientDlg& main_;
    bool started_ = false;
    std::function<void()> clearPanelData_;
    std::function<void()> reloadPanelData_;
    std::unique_ptr<CPicQueryDlg> query_;
};
