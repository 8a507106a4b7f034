// Shows a face window offscreen with sample faces and results held in memory and saves it as a PNG:
//   qel-face-screenshot face-list-horizontal|face-list-vertical|face-match-list|face-recognition FILE.png
// The pictures are drawn here, each with its role and name; the program folder is a copy of the
// project's own language and interface sets.
#include <QImage>
#include <QPainter>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "client/face/facelist.h"
#include "client/face/facerecognizedlg.h"
#include "client/face/matchlist.h"
#include "client/face/wndsnapmanager.h"
#include "client/services/reviewshot.h"
#include "client/shell/clientcontext.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

// Returns the path of the saved picture. Role and name form the file name, so a second call with
// the same pair overwrites the first file.
std::string DrawPicture(const std::string& folder, const std::string& name, const std::string& role, int hue)
{
    QImage image(176, 208, QImage::Format_RGB32);
    // The remainder keeps the hue in the 0 to 359 that fromHsv accepts: id 16 with candidate 3
    // gives 592 + 270 = 862, drawn as 142.
    image.fill(QColor::fromHsv(hue % 360, 90, 150));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(235, 210, 185));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(48, 40, 80, 100));
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 120, 110));
    // Reaches down to 260 in an image 208 high, so the edge cuts it off like shoulders in a
    // portrait.
    painter.drawEllipse(QRect(18, 150, 140, 110));
    painter.setPen(Qt::white);
    QFont font("Arial");
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 4, 176, 16), Qt::AlignCenter, QString::fromStdString(role));
    painter.drawText(QRect(0, 20, 176, 16), Qt::AlignCenter, QString::fromStdString(name));
    painter.end();
    const std::string path = folder + "/" + role + "-" + name + ".png";
    image.save(QString::fromStdString(path));
    return path;
}

void Copy(char* to, size_t size, const std::string& from)
{
    // Cuts text that is too long and always ends it with a zero byte, which strncpy alone does not
    // do. The size must be at least 1, or size - 1 wraps around.
    std::strncpy(to, from.c_str(), size - 1);
    to[size - 1] = '\0';
}

void AddSamples(CDataCenter& store, const std::string& folder, int id)
{
    FACE_DETECT_RECORD face{};
    Copy(face.picturePath, sizeof face.picturePath, DrawPicture(folder, "Gate " + std::to_string(id), "Face", id * 37));
    store.AddFaceDetectRecord(id, face);
    auto match = std::make_unique<FACE_RECOGNITION_RECORD>();
    std::memset(match.get(), 0, sizeof *match);
    match->face = face;
    // The match gets a picture file of its own, because a list may delete a file after loading it
    // and the detected face still needs the other one.
    Copy(match->face.picturePath, sizeof match->face.picturePath,
         DrawPicture(folder, "Gate " + std::to_string(id), "Video face", id * 37));
    match->face.eventTime = 1781000000 + id * 61;
    Copy(match->face.deviceId, sizeof match->face.deviceId, "dev1");
    match->candidateCount = 3;
    const char* names[] = {"Ana Lind", "Bo Kerr", "Cy Moss"};
    for (int k = 0; k < 3; ++k) {
        FACE_CANDIDATE& c = match->candidates[k];
        // Gives 93, 84 and 0. The zero exercises the caption without a number, and the match list
        // shows a placeholder there although a picture is drawn.
        c.similarity = k == 2 ? 0 : 93 - 9 * k;
        c.sex = k % 2;
        Copy(c.personName, sizeof c.personName, names[k]);
        Copy(c.personId, sizeof c.personId, "ID-0042-" + std::to_string(id) + std::to_string(k));
        Copy(c.picturePath, sizeof c.picturePath,
             DrawPicture(folder, names[k], "Candidate " + std::to_string(k + 1), id * 37 + 90 * (k + 1)));
    }
    store.AddFaceRecognitionRecord(id, *match);
}

template <typename Panel>
void Settle(Panel& panel)
{
    // Takes the place of the slide timer. A 200-pixel entry at 80 pixels a step needs three
    // rounds; the limit of 20 ends the loop if a panel never comes to rest.
    for (int i = 0; i < 20 && panel.IsSliding(); ++i)
        panel.SlideStep();
}

// The named face window over samples drawn into root's "pictures" folder.
bool FacePicture(const std::string& name, const std::string& file, const std::string& root)
{
    // Joined without a separator, so root has to end with one.
    const std::string pictures = root + "pictures";
    std::filesystem::create_directories(pictures);
    const ClientContext context(ProgramShellProviders());
    // The services refer to this store and to the context, so both are declared before the windows
    // and outlive them.
    CDataCenter store;
    FaceWindowServices services;
    services.context = &context;
    services.store = [&store] { return &store; };
    // Far outside any window, so the real mouse can neither hover an item nor suppress the
    // slide-in.
    services.cursorPos = [] { return POINT{-30000, -30000}; };
    services.workArea = [](HWND) { return RECT{0, 0, 1920, 1080}; };
    FillFaceWindowServices(&services);
    CWndSnapManager snap(RECT{0, 0, 1920, 1080});
    CFaceList faces(nullptr, services, &snap);
    CMatchList matches(nullptr, services, &snap);
    CFaceRecognizeDlg recognize(nullptr, services);
    if (!faces.Create(IDD_FACE_LIST_DLG, nullptr) || !matches.Create(IDD_MATCH_LIST_DLG, nullptr) ||
        !recognize.Create(IDD_FACE_RECOGNIZE_DLG, nullptr))
        return false;
    // The two windows are linked both ways: the match list reads the face list's place, and the
    // face list gets a callback that moves the match list.
    matches.SetFaceList(&faces);
    faces.SetMatchList(&matches, [&matches] { matches.PlaceBelowFaceList(); });
    faces.MoveWindow(200, 100, 957, 195);
    matches.PlaceBelowFaceList();
    // Samples are drawn right before they are taken, since candidate files have the same names for
    // each id and may be gone after the previous round. Calling TakeNext directly avoids waiting
    // for the timer and leaves at most one id queued, so no backlog is dropped.
    for (int id = 1; id <= 7; ++id) {
        AddSamples(store, pictures, id);
        faces.SendMessage(WM_FACE_DETECT_ARRIVED, static_cast<WPARAM>(id), 104);
        faces.Strip().TakeNext();
        Settle(faces.Strip());
        matches.SendMessage(WM_FACE_MATCH_ARRIVED, static_cast<WPARAM>(id), 105);
        matches.List().TakeNext();
        Settle(matches.List());
    }
    CWnd* shown = &faces;
    if (name == "face-list-vertical") {
        faces.SwitchLayout();
    } else if (name == "face-match-list") {
        shown = &matches;
    } else if (name == "face-recognition") {
        // These ids do not overlap the 1 to 7 already in the store.
        for (int id = 11; id <= 16; ++id) {
            AddSamples(store, pictures, id);
            recognize.SendMessage(WM_FACE_RECOGNIZE_ARRIVED, static_cast<WPARAM>(id), 0);
            recognize.Strip().TakeNext();
            Settle(recognize.Strip());
            recognize.Results().TakeNext();
            Settle(recognize.Results());
        }
        shown = &recognize;
    } else if (name != "face-list-horizontal") {
        return false;
    }
    return qel::review::SaveShown(shown, file, 100);
}

}  // namespace

int main(int argc, char** argv)
{
    // The names listed here have to match those FacePicture compares, which returns false for
    // others.
    return qel::review::RunShotProgram(argc, argv, "qel-face-screenshot",
                                       "face-list-horizontal face-list-vertical face-match-list face-recognition",
                                       FacePicture);
}
