// AlarmLinkEditorState: the TV-wall alarm-link editor's state and decisions without its widgets:
// whether the mission opened is new, edited since it was opened and stored since; the questions
// before a change of wall and before Cancel, the checks before a mapping is added, a stay is
// taken, a link is deleted and the mission is saved, each with the message it gives
// (untranslated; the window translates them), and what an action applies to (the window a link
// list row names, the nameless record a new mission leaves on Cancel). Plain data, any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class AlarmLinkEditorState {
public:
    // ---- The state ----
    void Opened(bool isNew);
    void Edited() { modified_ = true; }
    void Stored() { saved_ = true; }
    bool Modified() const { return modified_; }
    bool IsNew() const { return isNew_; }

    // ---- The checks before an action ----
    // Choosing another wall drops the edits after a question ("Are you sure to drop the current
    // config?"), where a wall was shown and the mission was edited; yes: the edits are dropped.
    bool AsksBeforeWallChange(int wallIndex) const { return wallIndex != -1 && modified_; }
    void EditsDropped() { modified_ = false; }
    // Cancel asks "You have changed the mission, do you want to quit it?" after edits.
    bool AsksBeforeCancel() const { return modified_; }
    // A mapping needs both sources; a preset, where one is typed, is 1 to 128 (none: 255).
    static std::string CheckMapping(bool sourcesChosen, const std::string& presetText, uint8_t* preset);
    // A window link's stay: not empty, 10 seconds to 12 hours.
    static std::string CheckStay(const std::string& text);
    // Deleting a link needs a selected row and asks first.
    struct Step {
        std::string message;
        bool question = false;
    };
    static Step CheckDeleteLink(int row);
    // Save: the mission there, a name not empty, not blank and below 64 bytes, and for a new
    // mission one no other mission has (takenByAnother is asked with the trimmed name).
    struct NameCheck {
        std::string message;     // empty: the mission is stored under `name`
        bool focusName = false;  // the name edit takes the focus back
        bool clearName = false;  // the name edit is emptied first
        std::string name;        // the trimmed name
    };
    NameCheck CheckSave(bool missionThere, const std::string& typed,
                        const std::function<bool(const std::string& name)>& takenByAnother) const;

    // ---- What an action applies to ----
    // A new mission that was never stored leaves no nameless record behind: whether the record
    // of that id (-1: none was made) goes when the editor closes without saving.
    bool RemovesUnsavedMission(int missionId) const { return isNew_ && !saved_ && missionId != -1; }
    // The window a link list row names ("screen-window", from 1) as 0-based screen and window;
    // window -1 without a dash.
    struct Window {
        int screen = -1;
        int window = -1;
    };
    static Window WindowOf(const std::string& text);

private:
    bool modified_ = false;
    bool isNew_ = false;
    bool saved_ = false;  // stored since it was opened
};
