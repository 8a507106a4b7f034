// Test support of the bars and small windows: a program folder with the project's own language
// and interface sets, the toolkit skin loaded from it, the desktop hosts scripted, and a host
// that records what the bars ask of the rest of the client.
#pragma once

#include <QImage>
#include <QRect>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/services/barhost.h"
#include "client/shell/clientcontext.h"
#include "client/shell/initlanguage.h"
#include "platform/ui/ctreectrl.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/hosts.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/toolkitskin.h"

namespace qel::bars::testing {

// A folder of its own below the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qel-bars-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        const std::string full = path_ + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary | std::ios::trunc) << bytes;
    }

private:
    std::string path_;
};

class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& settings = "")
    {
        std::filesystem::copy(QEL_CLIENT_RESOURCES, dir_.path(), std::filesystem::copy_options::recursive);
        dir_.Write("Qel_Config.ini", "[Interface]\nLanguage=English\nSolution=Default\n" + settings);
        // The program's language over the folder and the program's configuration; no main-window
        // way or handlers.
        SelectProgramLanguage(Root());
        ClientContext::Providers providers = ProgramShellProviders();
        providers.ui = nullptr;
        context_ = std::make_unique<ClientContext>(std::move(providers));
        qel::toolkit::LoadToolkitSkin(Root(), "Interface\\Default");
        boxes_ = std::make_shared<qel::ui::ScriptedMessageBoxHost>();
        menus_ = std::make_shared<qel::ui::ScriptedMenuHost>();
        qel::ui::Hosts::Set(boxes_);
        qel::ui::Hosts::Set(menus_);
        qel::toolkit::SetMessageBoxHandler([this](const std::string& text, const std::string& caption, UINT style) {
            return boxes_->Show(0, text, caption, style);
        });
        ReleaseProgramShell();
    }
    ~ProgramFolder()
    {
        qel::toolkit::SetMessageBoxHandler(nullptr);
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMessageBoxHost>());
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMenuHost>());
        ReleaseProgramShell();
        CInitLanguage::ReleaseInstance();
    }
    std::string Root() const { return dir_.path() + "/"; }
    std::string Settings() const { return dir_ / "Qel_Config.ini"; }
    // The folder's language and the configuration, as a panel is handed them (no handlers).
    const ClientContext& Context() const { return *context_; }
    const ScratchFolder& Dir() const { return dir_; }
    qel::ui::ScriptedMessageBoxHost& Boxes() { return *boxes_; }
    // The texts of the message boxes shown since the last call.
    std::vector<std::string> TakeBoxTexts()
    {
        std::vector<std::string> texts;
        for (const auto& q : boxes_->questions)
            texts.push_back(q.text);
        boxes_->questions.clear();
        return texts;
    }
    qel::ui::ScriptedMenuHost& Menus() { return *menus_; }

private:
    ScratchFolder dir_;
    std::unique_ptr<ClientContext> context_;
    std::shared_ptr<qel::ui::ScriptedMessageBoxHost> boxes_;
    std::shared_ptr<qel::ui::ScriptedMenuHost> menus_;
};

// A main window that keeps the messages it gets, and a host that records the bars' requests.
class RecordingMain : public CWnd {
public:
    RecordingMain() { Create(nullptr, "main", WS_POPUP, RECT{0, 0, 1024, 768}, nullptr, 0); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER || message == WM_CLOSE || message == WM_SYSCOMMAND || message == WM_NCLBUTTONDOWN) {
            messages.push_back(message);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> messages;
};

class RecordingHost : public IBarHost {
public:
    CWnd* MainWindow() override { return main; }
    bool IsOnline() override { return online; }
    int NetworkLevel() override { return networkLevel; }
    std::vector<std::string> MonitorProjects() override { return projects; }
    std::vector<std::string> MonitorTasks() override { return tasks; }
    void SetSplit(int windows) override { split = windows; }
    double WindowScale() override { return scale; }
    void SetWindowScale(UINT command) override { scaleCommand = command; }
    void ToggleFullScreen() override { ++fullScreenToggles; }
    void OpenFeatureWindow(UINT command) override { opened.push_back(command); }
    bool FindMonitorItem(const std::string& name, bool project) override
    {
        for (const std::string& n : project ? projects : tasks)
            if (n == name)
                return true;
        return false;
    }
    void StartMonitorItem(const std::string& name, bool project) override
    {
        started.push_back((project ? "project:" : "task:") + name);
    }
    void SetWatchExitFlag(const std::string& flag) override { exitFlag = flag; }
    std::string TalkingDevice() override { return talking; }
    int StopTalk() override
    {
        ++talkStops;
        return 0;
    }
    int ChangePassword(const std::string& oldPassword, const std::string& newPassword) override
    {
        changes.push_back(oldPassword + ">" + newPassword);
        return changeResult;
    }
    void SetLoginPassword(const std::string& password) override { loginPassword = password; }

    CWnd* main = nullptr;
    bool online = true;
    int networkLevel = 0;
    std::vector<std::string> projects, tasks;
    int split = 0;
    double scale = 0;
    UINT scaleCommand = 0;
    int fullScreenToggles = 0;
    std::vector<UINT> opened;
    std::vector<std::string> started;
    std::string exitFlag;
    std::string talking;
    int talkStops = 0;
    std::vector<std::string> changes;
    int changeResult = 1;
    std::string loginPassword;
};

inline std::string ScreenshotPath(const std::string& name)
{
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    return std::string(QEL_SCREENSHOT_DIR) + "/" + name + ".png";
}

// The first item with this text in a tree, depth first; null when there is none.
inline HTREEITEM FindTreeItemByText(CTreeCtrl& tree, const std::string& text)
{
    std::function<HTREEITEM(HTREEITEM)> byText = [&](HTREEITEM item) -> HTREEITEM {
        for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
            if (tree.GetItemText(item) == text)
                return item;
            if (HTREEITEM found = byText(tree.GetChildItem(item)))
                return found;
        }
        return nullptr;
    };
    return byText(tree.GetRootItem());
}

// How far the pixel farthest from a region's most common colour (its ground) stands from it, in
// luma from 0 to 255.
inline int ContrastToGround(const QImage& picture, const QRect& region)
{
    std::map<QRgb, int> counts;
    const QRect inside = region.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb ground = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            ground = colour;
            most = count;
        }
    int farthest = 0;
    for (const auto& [colour, count] : counts)
        farthest = std::max(farthest, std::abs(qGray(colour) - qGray(ground)));
    return farthest;
}

// The same for the box of a check box button as it is painted, without its text.
inline int CheckBoxContrast(CWnd& button)
{
    QWidget* widget = button.GetWidget();
    if (widget == nullptr)
        return -1;
    QStyleOptionButton option;
    option.initFrom(widget);
    const QRect box = widget->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, widget);
    return ContrastToGround(widget->grab().toImage(), box);
}

}  // namespace qel::bars::testing
