/*
 * Serves three analytics commands, each a short chain of checks that ends at the first failure.
 * The rules command asks for a camera's rules, waits for the answer and then lists what the shared
 * overlay logic holds, reading it under that logic's own lock. The other two start from a live
 * window: its number is turned into a surface handle and a camera id, so the window must have been
 * opened by the live commands first. Drawing hands that pair to the engine, while the snapshot
 * takes the surface's latest frame, turns it into 32-bit pixels and writes them out.
 */
#include "tools/qelcli/ivscommands.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/records.h"
#include "logic/ivs/ivslogic.h"
#include "logic/live/liveivs.h"
#include "model/datastore/datacenter.h"
#include "platform/playsdk/framepaint.h"
#include "platform/playsdk/picturefile.h"
#include "platform/playsdk/yuvpixels.h"
#include "platform/surface/videosurface.h"
#include "tools/qelcli/livecommands.h"

namespace {

// The same stream type that the live open command sends, so the overlay request names the stream
// the window plays.
constexpr int32_t kMainStream = 1;

// The surface and camera of the open window a WINDOW word names.
CliOutcome OpenWindow(CliContext& context, const std::string& word, uint32_t* surface, std::string* camera)
{
    // A word that is no window number is a usage error, while a valid number without an open
    // window is a failure. Both outputs are filled only when the result is Done.
    int32_t number = 0;
    if (!CliNumber(context, word, "WINDOW", 1, kCliWindows, &number)) {
        return CliOutcome::Usage;
    }
    if (!LiveWindowOf(number, surface, camera)) {
        context.print("window " + word + " shows nothing");
        return CliOutcome::Failed;
    }
    return CliOutcome::Done;
}

}  // namespace

// ivsrules CAMERA: the channel's rules through its DMS (1415), then what the overlay holds.
CliOutcome CliIvsRules(CliContext& context, const CliArgs& args)
{
    if (args[0].empty() || args[0].size() > 31) {
        context.print("invalid CAMERA \"" + args[0] + "\" (a channel id of up to 31 characters)");
        return CliOutcome::Usage;
    }
    int32_t number = 0;
    if (!ResolveCliCamera(context, args[0], &number)) {
        return CliOutcome::Failed;
    }
    LOGIC_COMMAND command = MakeCliCommand(LOT_Ptz_IvsRule);
    records::PtzIvsRule{.cameraId = args[0]}.Write(command);
    const CliOutcome outcome = AskCli(context, command);
    if (outcome != CliOutcome::Done) {
        return outcome;
    }
    // The overlay is looked up by a derived key, not by the id as typed, so the printed key may
    // differ from CAMERA.
    const bool device = context.store->IsDeviceIPC(args[0].c_str()) != 0;
    const std::string key = LiveIvsChannelKey(*context.store, args[0].c_str(), device);
    CIvsLogic& ivs = GetIvsLogic();
    // Held until the function returns, because channel is a raw pointer and its rules are walked
    // below.
    std::lock_guard lock(ivs.Lock());
    const CDrawIvsChnl* channel = ivs.GetChannel(key);
    std::string line = "ivs " + key + ":";
    if (channel == nullptr) {
        line += " no rules";
    } else {
        for (const auto& [name, rule] : channel->rules) {
            line += " " + name + "(" + std::to_string(rule->Type()) + ")";
        }
        if (channel->rules.empty()) {
            line += " no rules";
        }
    }
    context.print(line);
    return CliOutcome::Done;
}

// ivsdraw WINDOW: the player of the window's camera draws its analytics overlay into the window.
CliOutcome CliIvsDraw(CliContext& context, const CliArgs& args)
{
    uint32_t surface = 0;
    std::string camera;
    const CliOutcome found = OpenWindow(context, args[0], &surface, &camera);
    if (found != CliOutcome::Done) {
        return found;
    }
    LOGIC_COMMAND command = MakeCliCommand(LOT_Live_EnableIvsDraw);
    // The window field takes the surface handle, not the window number: window 3 on surface 17
    // sends 17.
    records::LiveIvsDraw{.streamType = kMainStream, .window = static_cast<int32_t>(surface), .cameraId = camera}.Write(
        command);
    return AskCli(context, command);
}

// snap WINDOW FILE: the window's last picture as a PNG file.
CliOutcome CliSnap(CliContext& context, const CliArgs& args)
{
    uint32_t handle = 0;
    std::string camera;
    const CliOutcome found = OpenWindow(context, args[0], &handle, &camera);
    if (found != CliOutcome::Done) {
        return found;
    }
    // An unknown surface and a surface without a frame both end as a null frame, so one test
    // covers them.
    const auto surface = VideoSurfaceRegistry::instance().find(handle);
    const auto frame = surface != nullptr ? surface->latestFrame() : nullptr;
    if (frame == nullptr || frame->width <= 1 || frame->height <= 1) {
        context.print("window " + args[0] + " has no picture yet");
        return CliOutcome::Failed;
    }
    // The cast comes first so that the product is computed as size_t. A 352x288 frame gives 101376
    // pixels, and its RGB form needs 405504 bytes.
    std::vector<uint32_t> pixels(static_cast<size_t>(frame->width) * frame->height);
    const size_t luma = pixels.size();
    int width = frame->width;
    int height = frame->height;
    // An RGB frame with fewer than four bytes per pixel is not copied, since memcpy would read
    // past its data; it falls through to the next tests.
    if (frame->format == VideoFrame::kRgb32 && frame->data.size() >= luma * 4) {
        std::memcpy(pixels.data(), frame->pixels(), luma * 4);
    } else if (frame->overlay && frame->overlayWidth > 1 && frame->overlayHeight > 1) {
        // The overlays ride on the picture: the picture as the window shows it, with them.
        FramePainter painter;
        // From here the PNG has the overlay's size instead of the video's.
        width = frame->overlayWidth;
        height = frame->overlayHeight;
        if (!painter.paint(*frame, width, height, &pixels)) {
            context.print("window " + args[0] + " has no picture yet");
            return CliOutcome::Failed;
        }
    } else if (const I420Planes planes = frame->i420Planes(); planes && planes.stride[1] == planes.stride[2]) {
        // The converter takes one stride for both chroma planes, hence the equality test in the
        // condition.
        ConvertI420ToRgb32(planes.plane[0], planes.stride[0], planes.plane[1], planes.plane[2], planes.stride[1],
                           frame->width, frame->height, pixels.data(), frame->width);
    } else {
        context.print("window " + args[0] + " has no picture yet");
        return CliOutcome::Failed;
    }
    if (!WritePngFile(pixels.data(), width, height, width, args[1])) {
        context.print("cannot write " + args[1]);
        return CliOutcome::Failed;
    }
    context.print("window " + args[0] + ": " + std::to_string(width) + "x" + std::to_string(height) + " saved to " +
                  args[1]);
    return CliOutcome::Done;
}
