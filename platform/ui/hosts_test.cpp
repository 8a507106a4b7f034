// The desktop hosts answered from a script, through the system's entry points.
#include "platform/ui/hosts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <functional>
#include <map>

#include "platform/ui/cwnd.h"

namespace {

using namespace qel::ui;

// The script holds one answer for three questions: the first box takes IDNO, the other two find
// the script used up and get OK, the first button of both MB_OK and MB_OKCANCEL.
TEST(MessageBoxHost, ScriptedAnswersAndExactTexts)
{
    auto host = std::make_shared<ScriptedMessageBoxHost>();
    Hosts::Set(host);
    host->answers = {IDNO};
    EXPECT_EQ(MessageBox(0, "Are you sure to exit system?", "System Prompt", MB_YESNO | MB_ICONQUESTION), IDNO);
    // With no answer left the first button of the style is pressed.
    EXPECT_EQ(MessageBox(0, "Client is running!", "System Prompt", MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(MessageBox(0, "Timeout! Continue to wait?", "System Prompt", MB_OKCANCEL | MB_ICONEXCLAMATION), IDOK);
    ASSERT_EQ(host->questions.size(), 3u);
    EXPECT_EQ(host->questions[0].text, "Are you sure to exit system?");
    EXPECT_EQ(host->questions[0].caption, "System Prompt");
    // The style is compared as a plain number, which checks the constants too: MB_YESNO 0x4 with
    // MB_ICONQUESTION 0x20 gives 0x24, and MB_OK 0 with MB_ICONEXCLAMATION 0x30 gives 0x30.
    EXPECT_EQ(host->questions[0].type, 0x24u);
    EXPECT_EQ(host->questions[1].type, 0x30u);
    // The null pointer is typed because Set takes hosts of several kinds, and a bare nullptr would
    // not say which one to replace.
    Hosts::Set(std::shared_ptr<IMessageBoxHost>());
}

TEST(SoundHost, PlaySoundLoopsAndStops)
{
    auto host = std::make_shared<ScriptedSoundPlayer>();
    Hosts::Set(host);
    EXPECT_TRUE(PlaySound("sound/alarm.wav", nullptr, SND_ASYNC | SND_LOOP | SND_FILENAME));
    EXPECT_EQ(host->playing, "sound/alarm.wav");
    EXPECT_TRUE(host->looping);
    // A null sound name is the request to stop. It also reports success, and the player is left
    // with no current sound.
    EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));
    EXPECT_TRUE(host->playing.empty());
    Hosts::Set(std::shared_ptr<ISoundPlayer>());
}

// A window that notes the tray's callback messages as they arrive, so the test can check what a
// click on the icon delivers to its owner.
class TrayOwner : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // This number must equal the uCallbackMessage given with the icon below. wParam carries
        // the icon's id and lParam the mouse message.
        if (message == WM_USER + 0x6D)
            events.emplace_back(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
        // Recorded or not, each message goes on to the base class, so the window otherwise behaves
        // as a plain CWnd.
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<UINT, UINT>> events;
};

TEST(TrayHost, IconAddedClickedAndDeleted)
{
    auto host = std::make_shared<ScriptedTray>();
    Hosts::Set(host);
    TrayOwner owner;
    // The icon reports to a window handle, so the owner must exist as a window before the icon
    // data is filled in.
    ASSERT_TRUE(owner.Create("QelMain", "", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    NOTIFYICONDATA nid;
    nid.hWnd = owner.m_hWnd;
    nid.uID = 128;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = WM_USER + 0x6D;
    strcpy(nid.szTip, "QelClient");
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
    // Adding the same window and id a second time is refused, so one icon is there for the single
    // delete further down.
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid));
    // The events are read straight after the click with no event loop run between, so the scripted
    // tray has to deliver the message before Click returns.
    host->Click(128, WM_LBUTTONDBLCLK);
    ASSERT_EQ(owner.events.size(), 1u);
    EXPECT_EQ(owner.events[0], std::make_pair(128u, UINT{WM_LBUTTONDBLCLK}));
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid));
    EXPECT_TRUE(host->icons.empty());
    Hosts::Set(std::shared_ptr<ITray>());
}

TEST(ScreensHost, NearestMonitorElsePrimary)
{
    auto host = std::make_shared<ScriptedScreens>();
    // Two screens side by side: the primary one loses 40 pixels at the bottom of its work area
    // (1040 of 1080), the second starts at x 1920 and has a work area as large as itself.
    host->monitors = {MonitorInfo{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
                      MonitorInfo{{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, false}};
    Hosts::Set(host);
    CWnd wnd;
    // The window spans x 2000 to 2200, wholly inside the second screen's 1920 to 3200, so the
    // nearest monitor is the one that is not primary.
    ASSERT_TRUE(wnd.Create("QelMain", "", WS_POPUP, RECT{2000, 100, 2200, 300}, nullptr, 0));
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(wnd.m_hWnd, MONITOR_DEFAULTTONEAREST), &info));
    EXPECT_EQ(info.rcMonitor.left, 1920);
    EXPECT_EQ(info.dwFlags, 0u);
    // Window 0 has no position to go by, so the flag alone decides: the primary screen here, and
    // no monitor (0) with MONITOR_DEFAULTTONULL below.
    ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(0, MONITOR_DEFAULTTOPRIMARY), &info));
    EXPECT_EQ(info.rcWork.bottom, 1040);
    EXPECT_EQ(MonitorFromWindow(0, MONITOR_DEFAULTTONULL), 0u);
    EXPECT_FALSE(GetMonitorInfo(0, &info));
    Hosts::Set(std::shared_ptr<IScreens>());
}

TEST(FileDialogHost, ScriptedPathsAndCancel)
{
    auto host = std::make_shared<ScriptedFileDialogHost>();
    // One queue of paths serves both the open and the folder dialog, in call order. The empty
    // entry stands for the operator's cancel, so BrowseFolder returns false.
    host->paths = {"/tmp/group.xml", ""};
    host->colors = {RGB(1, 2, 3)};
    Hosts::Set(host);
    std::string path;
    EXPECT_TRUE(Hosts::FileDialogs().OpenFile(0, "Import", "XML (*.xml)|*.xml||", &path));
    EXPECT_EQ(path, "/tmp/group.xml");
    EXPECT_FALSE(Hosts::FileDialogs().BrowseFolder(0, "Snapshot folder", &path));
    COLORREF c = 0;
    EXPECT_TRUE(Hosts::FileDialogs().ChooseColor(0, &c));
    EXPECT_EQ(c, RGB(1, 2, 3));
    // The colour dialog takes no title, so three dialogs leave two titles.
    EXPECT_EQ(host->titles, (std::vector<std::string>{"Import", "Snapshot folder"}));
    Hosts::Set(std::shared_ptr<IFileDialogHost>());
}

TEST(FileDialogHost, RelabelledSaveKeepsItsLabelsAndAddsTheDefaultExtension)
{
    auto host = std::make_shared<ScriptedFileDialogHost>();
    // One answer for each of the four saves: no extension, an extension other than the default, a
    // dot in the folder only, and a cancel.
    host->paths = {"/srv/copies/door", "/srv/copies/door.png", "/srv/v1.2/door", ""};
    Hosts::Set(host);
    const FileDialogLabels labels{"Save(&S)", "Cancel", "Save Type(&T):", "Filename(&N):", "Save AT(&I):"};
    const std::string filter = "JPG Files (*.jpg) | *.jpg|";
    std::string path = "a.jpg";
    ASSERT_TRUE(Hosts::FileDialogs().SaveFile(0, "Save", filter, "jpg", labels, &path));
    EXPECT_EQ(path, "/srv/copies/door.jpg");
    path = "b.jpg";
    ASSERT_TRUE(Hosts::FileDialogs().SaveFile(0, "Save", filter, "jpg", labels, &path));
    EXPECT_EQ(path, "/srv/copies/door.png");  // a name with its own extension keeps it
    // The path is left as the last save set it, so this dialog is offered "/srv/copies/door.png".
    // The list of suggested names below expects just that as its third entry.
    ASSERT_TRUE(Hosts::FileDialogs().SaveFile(0, "Save", filter, "jpg", labels, &path));
    EXPECT_EQ(path, "/srv/v1.2/door.jpg");  // a dot in a folder is no extension
    path = "c.jpg";
    EXPECT_FALSE(Hosts::FileDialogs().SaveFile(0, "Save", filter, "jpg", labels, &path));
    // A cancelled save must leave the caller's path untouched. The dialog was still asked, so its
    // labels, filter, suggestion and title are recorded as the fourth of each.
    EXPECT_EQ(path, "c.jpg");
    ASSERT_EQ(host->labels.size(), 4u);
    EXPECT_EQ(host->labels[0], labels);
    EXPECT_EQ(host->labels[0].folder, "Save AT(&I):");
    EXPECT_EQ(host->filters[3], filter);
    EXPECT_EQ(host->suggested, (std::vector<std::string>{"a.jpg", "b.jpg", "/srv/copies/door.png", "c.jpg"}));
    EXPECT_EQ(host->titles, (std::vector<std::string>{"Save", "Save", "Save", "Save"}));
    Hosts::Set(std::shared_ptr<IFileDialogHost>());
}

// The installed host's dialog as the operator sees it: looked at once it is up, then answered.
void WhenFileDialogShows(std::function<void(QFileDialog&)> act)
{
    // SaveFile and OpenFile block until the dialog closes, so the action is queued first and fires
    // inside the dialog's own event loop. It is captured by value because the timer fires after
    // this function has returned.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The timer can fire before the dialog is up, or while another modal widget is active. It
        // then queues itself again and looks once more on a later pass of the loop.
        if (dialog == nullptr) {
            WhenFileDialogShows(act);
            return;
        }
        act(*dialog);
    });
}

// No scripted host is installed here, so the call brings up a real QFileDialog. The action reads
// its labels, types a name and accepts, and the checks follow once SaveFile has returned.
TEST(FileDialogHost, TheDesktopSaveDialogWearsTheLabelsAndSuggestsTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FileDialogLabels labels{"Save(&S)", "Cancel it", "Save Type(&T):", "Filename(&N):", "Save AT(&I):"};
    std::map<QFileDialog::DialogLabel, std::string> seen;
    std::string mode;
    // Capturing the locals by reference works because SaveFile does not return until the action
    // has closed the dialog, so they outlive it.
    WhenFileDialogShows([&](QFileDialog& dialog) {
        for (auto label : {QFileDialog::Accept, QFileDialog::Reject, QFileDialog::FileType, QFileDialog::FileName,
                           QFileDialog::LookIn})
            seen[label] = dialog.labelText(label).toStdString();
        mode = dialog.acceptMode() == QFileDialog::AcceptSave ? "save" : "open";
        // The suggested name, typed on without an extension: the default one is added.
        dialog.selectFile(dir.filePath(QStringLiteral("copy")));
        // QFileDialog declares accept as protected while QDialog has it public. The cast makes the
        // call possible, and as accept is virtual the file dialog's version still runs.
        static_cast<QDialog&>(dialog).accept();  // the file dialog's own accept, as OK runs it
    });
    std::string path = (dir.path() + "/door.jpg").toStdString();
    ASSERT_TRUE(Hosts::FileDialogs().SaveFile(0, "Save", "JPG Files (*.jpg) | *.jpg|", "jpg", labels, &path));
    EXPECT_EQ(path, dir.filePath(QStringLiteral("copy.jpg")).toStdString());
    EXPECT_EQ(mode, "save");
    EXPECT_EQ(seen[QFileDialog::Accept], "Save(&S)");
    EXPECT_EQ(seen[QFileDialog::Reject], "Cancel it");
    EXPECT_EQ(seen[QFileDialog::FileType], "Save Type(&T):");
    EXPECT_EQ(seen[QFileDialog::FileName], "Filename(&N):");
    EXPECT_EQ(seen[QFileDialog::LookIn], "Save AT(&I):");

    WhenFileDialogShows([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(Hosts::FileDialogs().SaveFile(0, "Save", "", "jpg", labels, &path));
}

// The playback bar's open dialog over the record folder: the filter reads as its name once, and the
// recordings are typed by the program, "KVR File" and "HAV File", whatever the desktop's data says
// of their extensions (it says it on the output, for the case below).
TEST(FileDialogHost, TheOpenDialogShowsTheFilterOnceAndTypesTheRecordings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"20261218010203.kvr", "20261218010204.hav"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end: 4 bytes plus the 11 of " raw stream" make 15.
        file.write(QByteArray("\x00\x01\x02\x03 raw stream", 15));
    }
    const QMimeDatabase desktop;
    // The next case searches its child's output for this line word for word, so the two texts must
    // change together.
    std::printf("the desktop's data: .kvr %s, .hav %s\n",
                qPrintable(desktop.mimeTypeForFile(dir.filePath(QStringLiteral("20261218010203.kvr"))).name()),
                qPrintable(desktop.mimeTypeForFile(dir.filePath(QStringLiteral("20261218010204.hav"))).name()));
    QStringList filters;
    std::map<std::string, std::string> types;
    WhenFileDialogShows([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        // "treeView" is the object name of the detail view inside Qt's own dialog. If it is not
        // found the model stays null, the wait is skipped and the type checks below fail instead
        // of hanging.
        auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        QAbstractItemModel* model = details != nullptr ? details->model() : nullptr;
        // The folder is read by the dialog's own thread: wait for both files, within a bound.
        QElapsedTimer waited;
        waited.start();
        while (model != nullptr && types.size() < 2 && waited.elapsed() < 20000) {
            // The folder's entries reach the model through events, so they must be processed here,
            // for at most 50 ms a round, or the rows would never fill.
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            const QModelIndex root = details->rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row) {
                const std::string name = model->index(row, 0, root).data().toString().toStdString();
                // Column 2 of the file system model is the type. A row whose type is still empty
                // is not stored, so it is looked at again in the next round.
                const std::string type = model->index(row, 2, root).data().toString().toStdString();
                if (!type.empty())
                    types[name] = type;
            }
        }
        dialog.grab().save(QStringLiteral(QEL_SCREENSHOT_DIR "/open-file-dialog-recordings.png"));
        dialog.reject();
    });
    std::string path = dir.path().toStdString();
    // The filter string pairs a name with a pattern, split by "|". Both names already show their
    // pattern in brackets, so the dialog must list them as they are and not append it again.
    EXPECT_FALSE(Hosts::FileDialogs().OpenFile(0, "", "Record files (*.*) | *.*|telvo Files (*.kvr)|*.kvr||", &path));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Record files (*.*)"), QStringLiteral("telvo Files (*.kvr)")}));
    EXPECT_EQ(types["20261218010203.kvr"], "KVR File");
    EXPECT_EQ(types["20261218010204.hav"], "HAV File");
}

// The case above in a child of this program whose desktop's data knows both extensions as kinds of
// its own (a database in the child's XDG_DATA_HOME, as a desktop with another program's ".kvr" and
// ".hav" has): the recordings are still typed by the program.
TEST(FileDialogHost, TheRecordingsAreTypedByTheProgramWhateverTheDesktopKnows)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // Qt looks for extra kinds in the mime/packages folder below XDG_DATA_HOME, so the folders
    // must carry these names.
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("mime/packages")));
    QFile kinds(data.filePath(QStringLiteral("mime/packages/other-recordings.xml")));
    ASSERT_TRUE(kinds.open(QIODevice::WriteOnly));
    kinds.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-other-kvr"><comment>Other KVR document</comment><glob pattern="*.kvr"/></mime-type>
  <mime-type type="video/x-other-hav"><comment>Other HAV video</comment><glob pattern="*.hav"/></mime-type>
</mime-info>
)");
    // Closing writes out the buffered text, which must be on disk before the child process starts
    // and reads it.
    kinds.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the copy handed to the child is changed; this process keeps its own environment.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    // The child runs the one case whatever share of the cases this run is.
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE", "GTEST_FILTER"})
        environment.remove(QString::fromLatin1(name));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same program, and the filter names the other case exactly, so the child
    // does not run this one and start a child in turn.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FileDialogHost.TheOpenDialogShowsTheFilterOnceAndTypesTheRecordings")});
    ASSERT_TRUE(child.waitForFinished(300000));
    const std::string output = child.readAll().toStdString();
    // This shows that the child really read the kinds written above. Without it, a pass could come
    // from a desktop that knows neither extension.
    EXPECT_NE(output.find("the desktop's data: .kvr application/x-other-kvr, .hav video/x-other-hav"),
              std::string::npos)
        << output;
    // The count shows that the filter matched its one case, which the exit code alone does not
    // tell.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
}

}  // namespace
