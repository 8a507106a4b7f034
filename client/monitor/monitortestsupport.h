// What the monitor pages' tests share: a data store with a monitor scheme, the services over it
// (an upload counter, an organisation in memory, camera names and sub streams by id), scripted
// message boxes (answers in order, then OK) and the running item of the shell.
#pragma once

#include <QImage>
#include <QWidget>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "ui/toolkit/editimage.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/testorganization.h"

namespace qel::monitor::testing {

using qel::toolkit::testing::FixtureNode;
using qel::toolkit::testing::FixtureOrganization;
using qel::toolkit::testing::FixtureView;

struct Box {
    std::string text;
    std::string caption;
    UINT style;
};

// Records every message box; answers from `answers` in order, then IDOK.
class Boxes {
public:
    Boxes()
    {
        qel::toolkit::SetMessageBoxHandler([this](const std::string& text, const std::string& caption, UINT style) {
            shown.push_back({text, caption, style});
            if (answers.empty())
                return IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~Boxes() { qel::toolkit::SetMessageBoxHandler(nullptr); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const Box& b : shown)
            out.push_back(b.text);
        return out;
    }
    std::deque<int> answers;
    std::vector<Box> shown;
};

// A small organisation: department "Campus" with the IPC "Lobby" (ipc-1), the NVR "Recorder"
// (nvr-1) with channels nvr-1-0 .. nvr-1-(n-1), and a sub-department "Annex" with the IPC "Yard"
// (ipc-2).
struct Organisation : FixtureOrganization {
    FixtureNode* campus = nullptr;
    FixtureNode* annex = nullptr;
    FixtureNode* lobby = nullptr;
    FixtureNode* yard = nullptr;
    FixtureNode* recorder = nullptr;
    explicit Organisation(int recorderChannels = 4)
    {
        FixtureNode* root = Make(0, "Root", "0");
        campus = Make(1, "Campus", "d1");
        annex = Make(1, "Annex", "d2");
        root->departments = {campus};
        campus->departments = {annex};
        lobby = Make(2, "Lobby", "ipc-1", "IPC");
        yard = Make(2, "Yard", "ipc-2", "IPC");
        recorder = Make(2, "Recorder", "nvr-1", "NVR");
        AddChannels(recorder, recorderChannels, "Cam ");
        campus->devices = {lobby, recorder};
        annex->devices = {yard};
        view.root = root;
    }
    FixtureNode* Channel(int i) const { return const_cast<FixtureNode*>(recorder->channels[static_cast<size_t>(i)]); }
};

// The data store and the services the pages are given, with a configuration (the running item,
// the task editor's flag) and an empty language of their own.
struct SchemeFixture {
    CClientConfig config;
    ClientState state;
    CInitLanguage language;
    const ClientContext context{config, state, language};
    CDataCenter store;
    Organisation organisation;
    int uploads = 0;
    std::set<std::string> withSubStream{"ipc-1"};
    MonitorPageServices services;

    explicit SchemeFixture(int recorderChannels = 4) : organisation(recorderChannels)
    {
        services.context = &context;
        services.dataStore = [this] { return &store; };
        services.uploadScheme = [this] { ++uploads; };
        services.organization = [this]() -> const IOrganizationView* { return &organisation.view; };
        services.cameraName = [this](const std::string& id) {
            for (const auto& n : organisation.nodes)
                if (n->id == id && n->type >= 2)
                    return n->title;
            return std::string();
        };
        services.hasSubStream = [this](const std::string& id) { return withSubStream.count(id) > 0; };
    }
    bool Load(const std::string& text) { return store.ParseMonitorScheme(text.c_str()) == 0; }
    std::string Text()
    {
        std::string out;
        store.WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
            std::vector<char> buffer(XMLMonitorSchemeParser::kTextLimit);
            int length = 0;
            if (scheme.ToString(buffer.data(), &length) >= 0)
                out.assign(buffer.data());
        });
        return out;
    }
    // window:camera/stay/preset/stream items of a task, "" when it is missing.
    std::string Items(const std::string& name)
    {
        std::string out;
        store.WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
            MonitorTask* task = scheme.FindTask(name.c_str());
            if (task == nullptr)
                return;
            out = "windows=" + std::to_string(task->windowCount);
            for (int w = 0; w < task->windowCount; ++w) {
                MonitorTaskWindow* window = task->GetWindow(w);
                for (MonitorTaskItem* i = window ? window->GetFirstItem() : nullptr; i; i = window->GetNextItem())
                    out += " " + std::to_string(w + 1) + ":" + i->channelId + "/" + std::to_string(i->stayTime) + "/" +
                           std::to_string(i->preset) + "/" + std::to_string(i->streamType);
            }
        });
        return out;
    }
    void Run(const std::string& name, bool project, int state = 3)
    {
        auto& item = this->state.monitorRun.RunningItem();
        item.running = 1;
        item.state = state;
        item.project = project ? 1 : 0;
        item.name = name;
    }
};

// A solid edit image and solid combo images of kEditImageColour ("#208040") for the skinned edits
// and combo boxes while it lives.
inline const QColor kEditImageColour(0x20, 0x80, 0x40);
class SolidEditImage {
public:
    SolidEditImage()
    {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(kEditImageColour);
        CBitmap bitmap;
        bitmap.CreateFromImage(image);
        qel::toolkit::SetSharedEditImage(bitmap);
        qel::toolkit::SetSharedComboImages(bitmap, bitmap, bitmap, bitmap);
    }
    ~SolidEditImage()
    {
        qel::toolkit::SetSharedEditImage(CBitmap());
        qel::toolkit::SetSharedComboImages(CBitmap(), CBitmap(), CBitmap(), CBitmap());
    }
};

// The colour ("#rrggbb") a shown dialog has near the right end of one of its controls, clear of a
// short text.
inline std::string ShownNearTheEndOf(CWnd& dialog, CWnd& control)
{
    QWidget* widget = control.GetWidget();
    if (widget == nullptr || dialog.GetWidget() == nullptr)
        return "none";
    const QImage shot = dialog.GetWidget()->grab().toImage();
    const QPoint at = widget->mapTo(dialog.GetWidget(), QPoint(widget->width() - 4, widget->height() / 2));
    return shot.pixelColor(at).name().toStdString();
}

}  // namespace qel::monitor::testing
