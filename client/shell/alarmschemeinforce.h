// The id of the alarm scheme in force (0 none, as at start): the main window's schedule puts a scheme
// in force by the time of day, the alarm scheme dialog drops it when the scheme is deleted, and
// whoever shows or acts on it listens for the change.
//
// Threads: UI thread.
#pragma once

#include <functional>
#include <utility>

#include "client/shell/changenotice.h"

class CAlarmSchemeInForce {
public:
    int Id() const { return id_; }
    // Puts the scheme in force; the listeners hear of it when the id is another.
    void Set(int id)
    {
        if (id == id_)
            return;
        id_ = id;
        changed_.Notify(id_);
    }
    [[nodiscard]] CChangeNotice<int>::Listening Listen(std::function<void(const int& id)> listener)
    {
        return changed_.Listen(std::move(listener));
    }

private:
    int id_ = 0;
    CChangeNotice<int> changed_;
};
