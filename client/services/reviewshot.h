// The review-picture programs' shared part: a program folder below the system's temporary folder
// with the client's resources, the English language and the default interface set, the toolkit
// skin loaded from it, and a window shown and saved as a PNG. Header only: a picture program
// defines QEL_CLIENT_RESOURCES (the client's resources folder). UI thread only.
#pragma once

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "client/shell/clientcontext.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/uiqueue.h"
#include "ui/toolkit/toolkitskin.h"

namespace qel::review {

// The window shown, its messages run for settleMs, and saved; false when it could not be saved.
inline bool SaveShown(CWnd* wnd, const std::string& file, int settleMs = 50)
{
    wnd->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(settleMs);
    return qel::ui::SaveWindowImage(wnd, file);
}

// Takes the named picture into the file; root is the program folder (ending in "/").
using ShotFunction = std::function<bool(const std::string& name, const std::string& file, const std::string& root)>;

// Takes the named picture into the file.
using PictureFunction = std::function<bool(const std::string& name, const std::string& file)>;

// The main of a picture program "PROGRAM NAME FILE.png" (names: the names it knows, for its usage
// text): offscreen unless a platform is chosen, and the picture taken by take, which makes what
// it needs. 0 when it was saved, 2 for a wrong command line, 1 otherwise.
inline int RunPictureProgram(int argc, char** argv, const char* program, const char* names, const PictureFunction& take)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s NAME FILE.png\nnames: %s\n", program, names);
        return 2;
    }
    if (!take(argv[1], argv[2])) {
        std::fprintf(stderr, "%s: %s could not be saved to %s\nnames: %s\n", program, argv[1], argv[2], names);
        return 1;
    }
    return 0;
}

// The same, the picture taken by shot in a program folder made for it and removed again.
inline int RunShotProgram(int argc, char** argv, const char* program, const char* names, const ShotFunction& shot)
{
    return RunPictureProgram(argc, argv, program, names, [&](const std::string& name, const std::string& file) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(program) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            return false;
        const std::string root = pattern + "/";
        std::filesystem::copy(QEL_CLIENT_RESOURCES, root, std::filesystem::copy_options::recursive);
        std::ofstream(root + "Qel_Config.ini") << "[Interface]\nLanguage=English\nSolution=Default\n";
        SelectProgramLanguage(root);
        qel::toolkit::LoadToolkitSkin(root, "Interface\\Default");
        const bool ok = shot(name, file, root);
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
        return ok;
    });
}

}  // namespace qel::review
