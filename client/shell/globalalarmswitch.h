// The global alarm switch: 1 alarms are handled (as at start), 0 they are kept until it is turned
// on again. The e-map window's menu and the serial keyboard turn it over on the UI thread; the
// alarm processor reads it on its own thread.
#pragma once

#include <atomic>

class CGlobalAlarmSwitch {
public:
    int On() const { return on_.load(); }
    void Set(int on) { on_.store(on); }

private:
    std::atomic<int> on_{1};
};
