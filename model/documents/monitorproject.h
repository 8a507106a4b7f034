// The project records and the OSD text block shared by the monitor scheme and the TV-wall scheme.
// A project is a schedule: entries naming a task by id and the time it takes over.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "model/documents/doccursor.h"
#include "model/documents/namedlist.h"

class TiXmlElement;
class XMLErrorText;

struct OsdTxtSettings {
    int32_t enable = 0;  // 0: no OSD text
    uint16_t posX = 0;
    uint16_t posY = 0;
    uint32_t color = 0;
    int32_t fontSize = 0;
    int32_t font = 0;
    int32_t bold = 0;
    int32_t transparent = 0;
    uint32_t bkcolor = 0;
};

// The "OsdTxt" element that the monitor and TV-wall schemes share. Reading stores each value as
// soon as it is read; a missing attribute gives kMissingAttr with its name in the error text.
int ReadOsdTxt(TiXmlElement* e, OsdTxtSettings* osd, XMLErrorText* error);
// Writes the element under root, only when the OSD text is enabled.
void WriteOsdTxt(TiXmlElement* root, const OsdTxtSettings& osd);

struct MonitorProjectTask {
    int32_t taskId = 0;     // id of a task, not verified
    int32_t beginTime = 0;  // seconds since 1970 UTC; the runner uses its local hour and minute
    int32_t endTime = 0;
};

class MonitorProject {
public:
    explicit MonitorProject(const char* projectName);  // cut to 63 characters

    MonitorProjectTask* AddTask(int32_t taskId, int32_t beginTime, int32_t endTime);
    // Removes every entry with the task id; 0.
    int RemoveTask(int32_t taskId);
    void ClearTasks();
    MonitorProjectTask* GetFirstTask();
    MonitorProjectTask* GetNextTask();
    // -1 for null; else takes the name and copies of all entries in order.
    int CopyFrom(const MonitorProject* other);
    std::unique_ptr<MonitorProject> Clone() const;
    int GetTaskCount() const { return static_cast<int>(entries_.size()); }

    char name[64] = {};

private:
    using Entries = std::list<std::unique_ptr<MonitorProjectTask>>;
    Entries entries_;
    docxml::Cursor<Entries> cursor_;
};

// The project list of a scheme (monitor or TV wall), with its walk cursor. Names may repeat.
class MonitorProjectList {
public:
    // Null for a null name; else appends a new empty project.
    MonitorProject* Add(const char* name);
    // Appends the project as it is; REQUIRES: project is not null.
    void Append(std::unique_ptr<MonitorProject> project) { projects_.Append(std::move(project)); }
    MonitorProject* Find(const char* name) { return projects_.Find(name); }
    // -1 for a null name; else removes the first project of that name, 0 also when none.
    int Delete(const char* name);
    void Clear() { projects_.Clear(); }
    MonitorProject* GetFirst() { return projects_.GetFirst(); }
    MonitorProject* GetNext() { return projects_.GetNext(); }
    // Removes every entry naming the task id from every project.
    void RemoveTask(int32_t taskId);
    // Appends the "Project" children of a "Projects" element; 0, or kMissingAttr with the
    // attribute's name in the error text.
    int Read(TiXmlElement* projects, XMLErrorText* error);

    bool Empty() const { return projects_.Empty(); }
    auto begin() const { return projects_.begin(); }
    auto end() const { return projects_.end(); }

private:
    docxml::NamedList<MonitorProject> projects_;
};

// The project methods both schemes (monitor and TV wall) offer over their project list.
class MonitorProjectHolder {
public:
    // Null for a null name; else appends a new empty project (names may repeat).
    MonitorProject* AddProject(const char* name) { return projects_.Add(name); }
    MonitorProject* FindProject(const char* name) { return projects_.Find(name); }
    // -1 for a null name; else removes the first project of that name, 0 also when none.
    int DeleteProject(const char* name) { return projects_.Delete(name); }
    void ClearProjects() { projects_.Clear(); }
    MonitorProject* GetFirstProject() { return projects_.GetFirst(); }
    MonitorProject* GetNextProject() { return projects_.GetNext(); }

protected:
    MonitorProjectList projects_;
};
