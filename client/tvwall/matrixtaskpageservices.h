// What the TV-wall task page and its editor use of the program: the model's services (the TV-wall
// scheme, its upload, the matrix control requests, the data store's look-ups), the client's TV
// walls, the organisation behind the editor's device tree, camera names, and the live view's
// cameras for the entry from the live view. Each is a hook so that the page runs offscreen in
// tests; Defaults(context) reaches the configuration and the current logic module. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/tvwall/matrixtaskmodel.h"
#include "ui/toolkit/devicetree.h"

class ClientContext;
class CDataCenter;
class TVWall;

// A TV wall of the client's organisation as the task editor shows it.
struct MatrixTaskWall {
    int32_t id = 0;
    std::string name;
    int32_t rightValue = 0;  // right 9025
    int screenCount = 0;
    CMatrixTaskModel::Screens screens;
};

struct MatrixTaskPageServices {
    // The client context the services were made from (null in a test that gives none).
    const ClientContext* context = nullptr;
    MatrixTaskServices model;
    // The client's TV walls in ascending id.
    std::function<std::vector<MatrixTaskWall>()> walls;
    // Runs visit with the TV wall of that id (none when there is none), for the screen grid.
    std::function<void(int32_t wallId, const std::function<void(const TVWall* wall)>& visit)> withWall;
    // The organisation the editor's device tree shows; none: the editor's own copy of the data
    // store's tree (below), taken again at each reload of its tree.
    std::function<const IOrganizationView*()> organization;
    // The data store behind that copy (none: an empty tree).
    std::function<CDataCenter*()> store;
    // The title of a device id, else of a channel id; empty when unknown.
    std::function<std::string(const std::string& id)> cameraName;
    // The live view's entry: kind 1 the live windows from the first shown one, kind 2 the device
    // tree's selected device or channel; source(k, item) gives the k-th window's camera.
    std::function<std::function<bool(int k, TvWallTaskItem* item)>(int kind)> liveSource;
    // The camera to select in the editor's tree for the entry: its id and whether it is a device.
    std::function<bool(int kind, std::string* id, bool* isDevice)> liveSelection;

    // The client configuration's walls; the data store given, else the current logic module's.
    static MatrixTaskPageServices Defaults(const ClientContext& context, CDataCenter* store = nullptr);
};

// The screens of a wall as the editor sends them: the wall's screens in ascending id, then the
// parts of its big screens (parts of type 2 are blank areas), at most 32; a screen without a
// decoder channel is unusable.
CMatrixTaskModel::Screens MatrixTaskWallScreens(const TVWall& wall, int* count);
