// Puts the face windows into the running client: the face list and the face match list (and the
// face recognition window) are made with the main window and handed to it in place of its empty
// frames; the snapping manager, made here for the program's life, takes the face list as its
// anchor and the match list as its member. A relogin lets the lists show themselves again on
// arrivals though the operator closed them before. UI thread only.
#pragma once

#include <memory>

#include "client/face/facewindowservices.h"

class CQelClientDlg;
class CFaceList;
class CMatchList;
class CFaceRecognizeDlg;
class CWndSnapManager;

class CFaceWiring {
public:
    // Before the main window is made; services default to the running client's.
    explicit CFaceWiring(CQelClientDlg& main, FaceWindowServices services = {});
    ~CFaceWiring();
    CFaceWiring(const CFaceWiring&) = delete;
    CFaceWiring& operator=(const CFaceWiring&) = delete;

    CFaceList* FaceList() const { return faceList_; }
    CMatchList* MatchList() const { return matchList_; }

private:
    std::unique_ptr<CWndSnapManager> snap_;
    CFaceList* faceList_ = nullptr;  // owned by the main window
    CMatchList* matchList_ = nullptr;
    CFaceRecognizeDlg* faceRecognize_ = nullptr;
};
