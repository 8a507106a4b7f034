// The TV-wall scheme: the operator's TV-wall tasks, the projects that schedule them, the login
// records of cameras that decoders open themselves, and one set of OSD text settings. Root
// "TVWallScheme"; the CMS keeps it as the user file "MatrixMonitorScheme.xml". To run a project or
// a task, a dialog exports it into a fresh scheme and prints one text per decoder of that scheme
// (ToStringForDecoder). A document with an error text (GetLastError). The login records carry
// device passwords, which decoders and the CMS need in the clear: they stay in the document and
// are never logged. Used on the UI thread; no locks.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>

#include "model/documents/doccursor.h"
#include "model/documents/monitorproject.h"
#include "model/documents/namedlist.h"
#include "model/documents/tvwalltask.h"
#include "model/documents/xmlerrortext.h"

class TiXmlDocument;
class TiXmlElement;

class XMLTVWallSchemeParser : public MonitorProjectHolder {
public:
    XMLTVWallSchemeParser() = default;
    ~XMLTVWallSchemeParser();
    XMLTVWallSchemeParser(const XMLTVWallSchemeParser&) = delete;
    XMLTVWallSchemeParser& operator=(const XMLTVWallSchemeParser&) = delete;

    // 0, -101, -102, -201, or -202 for a missing required attribute. Reading empties projects and
    // tasks first; OSD settings, login records and the decoder set keep what they hold.
    int LoadFile(const char* path);
    int ParseString(const char* text);
    // 0, -101, -102.
    int SaveFile(const char* path);
    int ToString(char* buffer, int size, int* length);
    // The scheme restricted to the windows on one decoder, with the projects and login records
    // those windows need.
    int ToStringForDecoder(char* buffer, int size, int* length, const char* decoderId);
    const char* GetLastError() const { return error_.Get(); }

    bool HasProject(const char* name);

    // Null for a null name; else appends a task with a new id and fresh windows. New ids are the
    // counter plus one, skipping ids of tasks already in the list.
    TVWallTask* AddTask(const char* name, int32_t windowCount, int32_t tvWallCfgId);
    // As AddTask when no task has the name; else the first such task is freed and a new one with
    // its name and id (so project entries still name it) is appended at the end.
    TVWallTask* ReplaceTask(const char* name, int32_t windowCount, int32_t tvWallCfgId);
    // Takes the task over unchanged (its id stays, the counter is not touched); null for null.
    TVWallTask* AppendTask(std::unique_ptr<TVWallTask> task);
    bool HasTask(const char* name);
    TVWallTask* FindTask(const char* name);
    TVWallTask* FindTaskById(int32_t id);
    // 0 for a null name, -1 when no task has it; else frees the first such task and removes every
    // project entry naming its id.
    int DeleteTask(const char* name);
    void ClearTasks();  // the counter becomes 0
    TVWallTask* GetFirstTask();
    TVWallTask* GetNextTask();

    ChannelExtern* AddChannelExtern(const char* channelId, const char* ip, int32_t port, const char* userName,
                                    const char* password, int32_t number);
    ChannelExternList& GetChannelExterns() { return externs_; }

    // Collects the decoder ids of all windows (the set only grows) and walks it in byte order.
    const char* GetFirstDecoder();
    const char* GetNextDecoder();

    // Copies the task (same id) with the login records it needs into `destination`, plus a
    // project "NewTmpName" running it; false when no task has the name.
    bool ExportTask(const char* name, XMLTVWallSchemeParser* destination);
    // Copies the project and every task it names (with their login records); 0 when no project has
    // the name or an entry names a missing task (what was copied stays), else 1.
    int ExportProject(const char* name, XMLTVWallSchemeParser* destination);

    int32_t GetIdCreator() const { return idCreator_; }

    OsdTxtSettings osd;

private:
    using Decoders = std::set<std::string>;
    using Ids = std::set<std::string>;

    void ClearAll();
    int ReadRoot(TiXmlElement* root);
    int ReadTasks(TiXmlElement* tasks);
    int ReadWindow(TiXmlElement* e, TVWallTask* task);
    int ReadChannel(TiXmlElement* e, TVWallSubTv* subTv);
    int ReadExterns(TiXmlElement* externs);
    // Fills a "Task" element with the windows on `decoderId` (all decoders for null); returns the
    // number of windows written and adds the channel ids written to `channels`.
    int WriteTask(TiXmlElement* element, TVWallTask* task, const char* decoderId, Ids* channels);
    void WriteWindow(TiXmlElement* parent, int32_t i, TVWallWindow* window, Ids* channels);
    int Build(TiXmlDocument* doc);
    int BuildForDecoder(TiXmlDocument* doc, const char* decoderId);
    void CopyLoginRecords(TVWallTask* task, XMLTVWallSchemeParser* destination);
    // The attribute's text or number; sets the error text when it is missing.
    const char* Require(TiXmlElement* e, const char* name);

    docxml::NamedList<TVWallTask> tasks_;
    ChannelExternList externs_;
    Decoders decoders_;
    docxml::Cursor<Decoders> decoderCursor_;
    int32_t idCreator_ = 0;
    XMLErrorText error_;
};
