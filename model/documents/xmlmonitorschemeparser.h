// The monitor scheme: the operator's monitor tasks (window tours) and projects (schedules of
// tasks) with one set of OSD text settings. Root "MonitorScheme"; delivered by the CMS (message
// 1605) and printed for uploads and matrix starts; imported and exported as files.
// A document with an error text: every failing operation describes itself in GetLastError().
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "model/documents/doccursor.h"
#include "model/documents/monitorproject.h"
#include "model/documents/monitortask.h"
#include "model/documents/namedlist.h"
#include "model/documents/xmlerrortext.h"

class TiXmlDocument;
class TiXmlElement;

class XMLMonitorSchemeParser : public MonitorProjectHolder {
public:
    static constexpr int kTextLimit = 1048576;

    XMLMonitorSchemeParser() = default;
    ~XMLMonitorSchemeParser();
    XMLMonitorSchemeParser(const XMLMonitorSchemeParser&) = delete;
    XMLMonitorSchemeParser& operator=(const XMLMonitorSchemeParser&) = delete;

    // 0, -101, -102, -201, or -202 for a missing required attribute. Reading empties projects
    // and tasks first; the OSD settings keep their values unless the text has "OsdTxt".
    int LoadFile(const char* path);
    int ParseString(const char* text);
    // 0, -101, -102.
    int SaveFile(const char* path);
    // REQUIRES: buffer of kTextLimit (1 MiB) bytes; the text fits when it is at most 1 MiB - 2.
    int ToString(char* buffer, int* length);
    const char* GetLastError() const { return error_.Get(); }

    // Null for a null name; else appends a task with a new id and no windows. New ids are the
    // counter plus one, skipping ids of tasks already in the list.
    MonitorTask* AddTask(const char* name, int32_t windowCount);
    // -1 for null; else gives the task a new id and takes it over.
    int AppendTask(std::unique_ptr<MonitorTask> task);
    bool HasTask(const char* name);
    MonitorTask* FindTask(const char* name);
    MonitorTask* FindTaskById(int32_t id);
    // 0 for a null name, -1 when there is no such task; else removes the task and every project
    // entry naming its id.
    int DeleteTask(const char* name);
    int DeleteTaskById(int32_t id);
    void ClearTasks();  // the counter becomes 0
    MonitorTask* GetFirstTask();
    MonitorTask* GetNextTask();

    int32_t GetIdCreator() const { return idCreator_; }

    OsdTxtSettings osd;

private:
    void ClearAll();
    int ReadRoot(TiXmlElement* root);
    int ReadTasks(TiXmlElement* tasks);
    int ReadChannel(TiXmlElement* e, MonitorTaskWindow* window);
    int Build(TiXmlDocument* doc);
    void EraseTask(docxml::NamedList<MonitorTask>::Iterator it);
    // The attribute's text; sets the error text when it is missing.
    const char* Require(TiXmlElement* e, const char* name);

    docxml::NamedList<MonitorTask> tasks_;
    int32_t idCreator_ = 0;
    XMLErrorText error_;
};
