// Shows the playback window offscreen against the simulated platform and saves it as a PNG:
//   qel-playback-screenshot playback-window FILE.png
// The platform (qel-simplatform, a child process on 127.0.0.1) records a day of four cameras. The
// program logs in, asks for each camera's day as the record search does, and plays the four in
// step by time in windows 0-3, with the control bar, the time line of the first camera's day and
// the record list of its files. The picture is taken once every window shows pictures; the record
// list, a pane of its own, is drawn where it lies over the grid. The program folder is a temporary copy of
// the project's language and interface sets.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <string>

#include "client/playback/playbackwindowfixture.h"
#include "player/ovelaplayer.h"

namespace {

class Shot : public playbacktesting::WindowSession {
public:
    Shot() : WindowSession("qel-playback-screenshot", 4, 4, "playback-shot") {}

    bool Run(const std::string& file)
    {
        if (!Start())
            return false;
        window_->ShowRecordList();
        return Save(file);
    }

private:
    bool Save(const std::string& file)
    {
        qel::ui::ProcessPendingMessages(100);
        QWidget* window = window_->GetWidget();
        CPlaybackRecListDlg& list = panels_->RecordList().List();
        QWidget* pane = list.GetWidget();
        if (window == nullptr || pane == nullptr)
            return Fail("nothing to draw");
        // The record list is a pane of its own over the grid: drawn where it lies on the window.
        RECT own{}, place{};
        window_->GetWindowRect(&own);
        list.GetWindowRect(&place);
        QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QPainter painter(&image);
        painter.drawPixmap(place.left - own.left, place.top - own.top, pane->grab());
        painter.end();
        return image.save(QString::fromStdString(file)) || Fail("the picture could not be saved");
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3 || std::string(argv[1]) != "playback-window") {
        std::fprintf(stderr, "usage: qel-playback-screenshot playback-window FILE.png\n");
        return 2;
    }
    COvelaPlayer::startUp();
    bool saved = false;
    {
        Shot shot;
        saved = shot.Run(argv[2]);
    }
    COvelaPlayer::cleanUp();
    return saved ? 0 : 1;
}
