// AlarmSchemeState: the alarm scheme window's state and decisions without its widgets: whether the
// list was edited, whether New or Modify opened the configuration dialog, the schemes deleted
// since the last save and the scheme in force by the time of day; the checks before Modify,
// Delete and a save with the message each gives (untranslated; the window translates them), and
// what an action applies to (the period boxes a deleted scheme leaves, the scheme put in force
// after a save, a new scheme the configuration dialog hands back). Plain data, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/alarmcfg/alarmperiods.h"

class AlarmSchemeState {
public:
    // ---- The state ----
    // The list was filled again from the one in force: no edits, nothing deleted.
    void Reloaded();
    bool Modified() const { return modified_; }
    // An Apply that the server took.
    void Applied() { modified_ = false; }
    // 1: the configuration dialog edits a new scheme; 0: an existing one.
    int AddMode() const { return addMode_; }
    void SetAddMode(int mode) { addMode_ = mode; }
    const std::set<uint32_t>& DeletedIds() const { return deleted_; }
    void Deleted(uint32_t id) { deleted_.insert(id); }
    // After a save the server took, or when the window closes without saving.
    void ForgetDeleted() { deleted_.clear(); }
    int ActiveSchemeId() const { return activeSchemeId_; }
    void SetActiveSchemeId(int id) { activeSchemeId_ = id; }

    // ---- The checks before an action ----
    // Modify and Delete need a selected scheme.
    static std::string CheckSelected(bool selected);
    // The question before a delete, in parts translated one by one and joined: the scheme in
    // force is named as being used.
    static std::vector<std::string> DeleteQuestion(bool inForce);
    // A save's refusal: the message with its numbers (periods from 1), and how many periods'
    // times are written into the list before it (a conflict is found in period order).
    struct SaveRefusal {
        std::string message;  // empty: the save goes on
        std::vector<int> numbers;
        int periodsWritten = 0;
    };
    static SaveRefusal CheckSave(const PeriodCheck& check);
    // Closing asks whether to save the edits first.
    bool AsksBeforeClosing() const { return modified_; }

    // ---- What an action applies to ----
    // The period boxes that show the deleted scheme (by the scheme id each shows; none where a box
    // shows nothing).
    static std::vector<int> BoxesShowing(uint32_t id, const std::array<std::optional<uint32_t>, kPeriodCount>& shown);
    // Whether the scheme is the one in force (its documents are emptied when it is deleted).
    static bool InForce(uint32_t id, int schemeInForce) { return schemeInForce != 0 && uint32_t(schemeInForce) == id; }
    // After a save, where a scheme was in force: the one of the period holding the time of day
    // (-1: none holds it, no scheme). True when that changed (the map's flashing stops).
    bool ActiveAfterSave(int currentPeriod, int schemeOfPeriod);
    // What becomes of the scheme the configuration dialog hands back when it closes (saved: it
    // saved over a list that is there): nothing but a save of the list (kSave), or a new scheme
    // that has gone (kGone) or has no name (kDropped: taken out again), neither saved, or a new
    // scheme added to the list and saved (kAdded: the list is edited).
    enum class Returned { kSave, kGone, kDropped, kAdded };
    Returned SchemeReturned(bool saved, bool found, bool named);

private:
    bool modified_ = false;
    int addMode_ = 1;
    std::set<uint32_t> deleted_;
    int activeSchemeId_ = 0;
};
