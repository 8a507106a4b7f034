// Shows a toolkit window offscreen and saves it as a PNG:
//   qel-toolkit-gallery NAME FILE.png      (names: toolkit-gallery, toolkit-combo-dropdown,
//                                          toolkit-message-box, toolkit-notifier)
// The skin is the project's default interface set from client/resources.
#include <QApplication>
#include <cstdio>
#include <string>

#include "platform/ui/cwnd.h"
#include "ui/toolkit/gallery.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    const std::string root = QEL_CLIENT_RESOURCES "/";
    std::string name = argc == 3 ? argv[1] : "";
    bool ok = false;
    if (name == "toolkit-gallery")
        ok = SaveToolkitGallery(root, argv[2]);
    else if (name == "toolkit-combo-dropdown")
        ok = SaveToolkitComboDropDown(root, argv[2]);
    else if (name == "toolkit-message-box")
        ok = SaveToolkitMessageBox(root, argv[2]);
    else if (name == "toolkit-notifier")
        ok = SaveToolkitNotifier(root, argv[2]);
    else {
        std::fprintf(stderr,
                     "usage: qel-toolkit-gallery NAME FILE.png\nnames: toolkit-gallery toolkit-combo-dropdown "
                     "toolkit-message-box toolkit-notifier\n");
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "qel-toolkit-gallery: %s could not be saved to %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
