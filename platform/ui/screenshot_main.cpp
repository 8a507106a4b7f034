// Shows a named window of the layer offscreen and saves it as a PNG:
//   qel-ui-screenshot NAME FILE.png
// Windows: sample-dialog.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "platform/ui/samples/sampledialog.h"

namespace {

using Shot = std::function<bool(const std::string& file)>;

// Saves the picture while the window still exists and video is running, then stops the worker and
// destroys the window.
bool SampleDialog(const std::string& file)
{
    CSampleDialog::RegisterTemplate();
    CSampleDialog dialog;
    if (!dialog.Create(CSampleDialog::kTemplateId))
        return false;
    dialog.ShowWindow(SW_SHOW);
    dialog.StartVideo();
    // Each round handles events for at least 10 ms, so 3000 rounds give the five pictures about 30
    // seconds; after that the window is saved as it stands.
    for (int i = 0; i < 3000 && dialog.Video().FramesShown() < 5; ++i)
        qel::ui::ProcessPendingMessages(10);
    bool ok = qel::ui::SaveWindowImage(&dialog, file);
    dialog.StopVideo();
    dialog.DestroyWindow();
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt reads the variable when the QApplication is made, so it is set before that; a value from
    // the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    const std::map<std::string, Shot> shots = {{"sample-dialog", SampleDialog}};
    // QApplication has already taken its own options out of argc and argv. The name check also
    // keeps shots.at below from throwing.
    if (argc != 3 || shots.count(argv[1]) == 0) {
        std::fprintf(stderr, "usage: qel-ui-screenshot NAME FILE.png\nnames:");
        for (const auto& [name, shot] : shots)
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    QDir().mkpath(QFileInfo(QString::fromLocal8Bit(argv[2])).absolutePath());
    if (!shots.at(argv[1])(argv[2])) {
        std::fprintf(stderr, "qel-ui-screenshot: %s could not be saved to %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
