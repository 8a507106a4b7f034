// The Qt widgets behind the layer's windows: any Qt widget class with its events passed to its
// CWnd first. Internal to platform/ui.
#pragma once

#include <QEvent>
#include <QWidget>
#include <utility>

#include "platform/ui/cwnd.h"

namespace qel::ui {

class HostBase {
public:
    virtual ~HostBase() = default;
    CWnd* Wnd() const { return wnd_; }
    void SetWnd(CWnd* wnd) { wnd_ = wnd; }

protected:
    CWnd* wnd_ = nullptr;
};

template <class Base>
class QelHost : public Base, public HostBase {
public:
    template <class... Args>
    explicit QelHost(CWnd* wnd, Args&&... args) : Base(std::forward<Args>(args)...)
    {
        wnd_ = wnd;
        Base::setMouseTracking(true);
    }

protected:
    bool event(QEvent* event) override
    {
        if (wnd_ != nullptr && wnd_->HandleQtEvent(event))
            return true;
        return Base::event(event);
    }
};

}  // namespace qel::ui
