// CMatrixTaskModel: what the TV-wall task editor holds apart from its windows: the camera lists of
// the screen windows keyed "s-w" (screen and window, both from 1), the screens of the wall as the
// grid shows them (decoder, output channel, split, whether the first drop has yet to clear the
// decoder window), and the current and selected windows. It stores the edited task into a TV-wall
// scheme, reads a stored task back, keeps the snapshot that tells whether anything changed, and
// sends the task and its changes to the decoders as matrix control requests (types 0 to 3).
// Everything outside goes through MatrixTaskServices, so the model runs headless in tests with a
// recording request path. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/documents/xmltvwallschemeparser.h"
#include "ui/toolkit/devicetree.h"

class ClientContext;
class CDataCenter;
class TVWallTask;

// One camera of a screen window's list.
struct TvWallTaskItem {
    std::string name;      // channel title, or device title for a device-level camera
    std::string cameraId;  // channel id, or device id for a device-level camera
    std::string deviceId;
    int32_t channelNumber = 0;
    int32_t streamType = 1;  // 1 main stream, 2 sub stream
    int32_t stayTime = 10;   // seconds
    int32_t preset = -1;     // -1 none

    bool operator==(const TvWallTaskItem&) const = default;
};

// A screen of the wall as the editor sends it: the decoder output that shows it and its split.
struct MatrixTaskScreen {
    std::string decoderId;
    int32_t channel = 0;  // the decoder output channel (0-based)
    int32_t split = 1;
    bool usable = true;
    std::string name;
    bool firstDropPending = true;  // the decoder window has not been cleared and split yet
};

// A camera's device as the data store knows it.
struct MatrixTaskCamera {
    std::string deviceId;
    int32_t number = 0;
    bool deviceKnown = false;
    std::string ip;
    int32_t port = 0;
    std::string user;
    std::string password;
};

struct MatrixTaskServices {
    // The client context the services were made from (null in a test that gives none).
    const ClientContext* context = nullptr;
    // The TV-wall scheme the client holds (none: nothing is stored).
    std::function<XMLTVWallSchemeParser*()> scheme;
    // The upload of that scheme (the user document of kind 9).
    std::function<void()> uploadScheme;
    // A matrix control request: decoder, type, scheme text (none when length is 0), tvIndex, value.
    std::function<void(const std::string& decoderId, int32_t type, const char* text, int32_t length, int64_t tvIndex,
                       int64_t value)>
        sendMatrixTask;
    // The id of the TV wall of that name; 0 when none.
    std::function<int32_t(const std::string& wallName)> wallIdByName;
    // The camera id looked up as a channel, else as a device; false when neither.
    std::function<bool(const std::string& cameraId, MatrixTaskCamera* out)> camera;
    // The decoder's "decodermode"; 0 when the decoder is unknown.
    std::function<int32_t(const std::string& decoderId)> decoderMode;
    // The device's status (1 online).
    std::function<int32_t(const std::string& deviceId)> deviceStatus;
    // The "System Prompt" box (exclamation) with a translated text.
    std::function<void(const std::string& text)> message;
    // The task name box: emptied before the message of a name that is taken, given the focus
    // after the message of every refused name.
    std::function<void()> emptyName;
    std::function<void()> focusName;
    // A line in the main window's information line (translated).
    std::function<void(const std::string& text)> infoLine;
    // The count picture of a screen window changed (both from 1; count 0..6).
    std::function<void(int screen, int window, int count)> showCount;

    // The client configuration's scheme and walls, the data store (the current logic module's
    // when none is given), the configuration handler's requests and upload, the program's message
    // box and information line.
    static MatrixTaskServices Defaults(const ClientContext& context, CDataCenter* store = nullptr);
};

class CMatrixTaskModel {
public:
    static constexpr int kPrintBufferSize = 1048576;  // each request's scheme text
    static constexpr int kSnapshotBufferSize = 2097152;
    static constexpr int kMaxNameBytes = 64;  // names are kept below 64 bytes
    static constexpr int kMaxSplit = 36;
    // Screen commands of the grid's menu.
    static constexpr int kCloseWindow = 32853;
    static constexpr int kCloseDecoder = 32854;
    static constexpr int kCloseAllDecoder = 32855;

    using Items = std::vector<TvWallTaskItem>;
    using ItemMap = std::map<std::string, Items>;
    using Screens = std::map<int, MatrixTaskScreen>;  // by 0-based screen index

    explicit CMatrixTaskModel(MatrixTaskServices services);

    static std::string Key(int screen, int window);  // both from 1
    // The screen (from 1) of a key; 0 for a text that is not a key.
    static int ScreenOfKey(const std::string& key);
    static int WindowOfKey(const std::string& key);

    // ---- The wall as the grid shows it ----
    // A freshly loaded wall: fresh records (firstDropPending set).
    void LoadWall(const std::string& wallName, int screenCount, Screens screens);
    // Splits restored from a copy of the records (their flags come along).
    void RestoreScreens(const Screens& screens) { screens_ = screens; }
    void SetSplit(int screenIndex, int split);
    void Select(int screenIndex, int windowIndex)
    {
        selectedScreen_ = screenIndex;
        selectedWindow_ = windowIndex;
    }
    int ScreenCount() const { return screenCount_; }
    Screens& ScreenRecords() { return screens_; }
    int SelectedScreen() const { return selectedScreen_; }
    int SelectedWindow() const { return selectedWindow_; }

    // ---- The camera lists ----
    const ItemMap& ItemsByKey() const { return items_; }
    const Items* ItemsOf(const std::string& key) const;
    const std::string& CurrentKey() const { return currentKey_; }
    void SetCurrentKey(const std::string& key) { currentKey_ = key; }
    void InsertItems(const std::string& key, int position, const Items& items);
    void InsertItem(const std::string& key, int position, const TvWallTaskItem& item);
    // index -1: the whole key.
    void RemoveItems(const std::string& key, int index);
    void ClearScreenItems(int screenIndex);
    void ClearAllItems();
    void SwapItems(const std::string& key, int a, int b);
    void ShowItemCount(int screen, int window);
    void ShowScreenItemCounts(int screen);
    void ShowAllCounts();

    // The live view's entry: each screen in index order is filled window by window up to its
    // split from source(k), k counting the windows from 0; a window whose source gives nothing is
    // used up and left empty. The lists are emptied first.
    void MapLiveWindows(const std::function<bool(int k, TvWallTaskItem* item)>& source);

    // ---- Storage ----
    // Into the client's scheme (0: the name checks, the upload) or the working scheme (1).
    int StoreTask(int intoWorkingScheme, const std::string& nameText);
    // Reads a stored task into the lists and the screens' splits.
    void LoadTaskItems(TVWallTask* task, const std::function<std::string(const std::string& id)>& title);
    void TakeSnapshot();
    bool IsModified();
    void SetNew(bool isNew) { isNew_ = isNew; }
    bool IsNew() const { return isNew_; }
    TVWallTask* Task() const { return task_; }
    void SetTask(TVWallTask* task) { task_ = task; }
    XMLTVWallSchemeParser& WorkingScheme() { return workingScheme_; }

    // ---- Requests to the decoders ----
    bool InTimeMode() const { return inTimeMode_; }
    void SetInTimeMode(bool on) { inTimeMode_ = on; }
    // Type 0 per decoder of the task (from the working scheme: the unnamed task).
    void SendTaskToDecoders(int fromWorkingScheme, const std::string& name);
    // Types 1 and 2 for the selected window; 1 when nothing was built, else 0.
    int PushWindowList(int mode, const std::string& taskName);
    void SendSplitChange(int screenIndex);
    // The decoder part of a screen command, then the lists emptied as the command says.
    void ScreenCommand(int command);
    // The decoder part of Init (the caller has reset the lists and the splits).
    void SendInit();
    void PrepareScreenForDrop(const std::string& key);

    // ---- Drops ----
    // The item of a channel node or an IPC device node of the organisation.
    bool ItemOfNode(const IOrganizationView& view, IOrganizationView::Node node, TvWallTaskItem* item) const;
    // Every camera below a node in tree order (a department's devices then its sub-departments).
    void CollectItems(const IOrganizationView& view, IOrganizationView::Node node, Items* out) const;
    // In in-time mode a device or matrix not online, or a channel of one, is refused.
    bool IsOfflineSource(const IOrganizationView& view, IOrganizationView::Node node) const;
    // A drop on a screen window; false when refused (the message was shown).
    bool DropOnScreenWindow(const std::string& key, const IOrganizationView& view, IOrganizationView::Node node);

private:
    // Prints into a fresh 1 MiB buffer and sends; a print that fails sends nothing and says so.
    void SendPrinted(XMLTVWallSchemeParser& scheme, const char* decoderId, const std::string& sendTo, int32_t type,
                     int64_t tvIndex, int64_t value);
    void Send(const std::string& decoderId, int32_t type, const char* text, int32_t length, int64_t tvIndex,
              int64_t value);
    void AddItemTo(XMLTVWallSchemeParser& scheme, TVWallSubTv* subTv, const TvWallTaskItem& item, int32_t visitorMode);
    std::string Print(XMLTVWallSchemeParser& scheme);
    void Message(const std::string& text) const;
    // A refused task name: its message, then the focus to the name box (emptied first when
    // empty is set).
    void RefuseName(const std::string& text, bool empty) const;

    MatrixTaskServices services_;
    ItemMap items_;
    std::string currentKey_;
    Screens screens_;
    int screenCount_ = 0;
    std::string wallName_;
    int selectedScreen_ = -1;
    int selectedWindow_ = -1;
    bool inTimeMode_ = false;
    bool isNew_ = true;
    TVWallTask* task_ = nullptr;
    XMLTVWallSchemeParser workingScheme_;
    XMLTVWallSchemeParser snapshot_;
};
