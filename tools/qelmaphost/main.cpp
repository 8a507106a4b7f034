// qel-map-host: a review host of the map control. It makes the control exactly as the client
// does (through the registry file by ProgID), sets the picture folder and server, loads a map
// document, enables, names and flashes nodes from its command line, zooms with the panel's step
// button, prints every call's result and every event as one line, can save the control as a PNG
// and can stay on the display for a person to try it.
//
//   qel-map-host --registry FILE [--register LIBRARY] [--img-path DIR] [--picture-server IP[:PORT]]
//                [--size WxH] [--language 0|1] [--enable-camera KEY]... [--name KEY=TEXT]...
//                [--enable-alarmdev KEY]... [--map DOCUMENT] [--flash TYPE:KEY]... [--ticks N]
//                [--zoom-steps N] [--png FILE] [--show SECONDS (0: until the window is closed)]
// --name hands an enabled node its display name (SetNodeInfo) before the document loads; --ticks
// sends the flash timer's tick N times before the PNG is saved (an odd count shows the blink marks).
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mapctrl/korvaneids.h"
#include "mapctrl/nodeinfo.h"
#include "platform/component/component.h"
#include "platform/component/dispatchtable.h"
#include "platform/ui/cwnd.h"

namespace {

using namespace qel::component;
using namespace qel::korvane;

class PrintingSink : public IEventSink {
public:
    explicit PrintingSink(const TypeInfo* info) : info_(info) {}
    void OnEvent(DISPID event, const std::vector<Variant>& args) override
    {
        const EventInfo* e = info_ != nullptr ? info_->FindEvent(event) : nullptr;
        std::string line = "event " + std::string(e != nullptr ? e->name : std::to_string(event).c_str());
        for (const Variant& a : args)
            line += " \"" + a.ToString() + "\"";
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    const TypeInfo* info_;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: qel-map-host --registry FILE [--register LIBRARY] [--img-path DIR] "
                 "[--picture-server IP[:PORT]] [--size WxH] [--language 0|1] [--enable-camera KEY]... "
                 "[--name KEY=TEXT]... [--enable-alarmdev KEY]... [--map DOCUMENT] [--flash TYPE:KEY]... "
                 "[--ticks N] [--zoom-steps N] [--png FILE] [--show SECONDS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // The options are the host's own: Qt is given none of them. On X11 it would take "--name"
    // (its window's resource name) and others out of the command line before the host reads it.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    qel::ui::InitializeUiLayer();

    std::string registryFile, libraryToRegister, imgPath, server, document, png;
    std::vector<std::string> cameras, alarmDevs, flashes, names;
    int ticks = 0;
    int width = 800;
    int height = 600;
    int language = -1;  // -1: SetOcxAttribute is not called
    int zoomSteps = 0;
    int showSeconds = -1;  // -1: not shown
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (k + 1 >= argc)
            return Usage();
        const std::string value = argv[++k];
        if (arg == "--registry")
            registryFile = value;
        else if (arg == "--register")
            libraryToRegister = value;
        else if (arg == "--img-path")
            imgPath = value;
        else if (arg == "--picture-server")
            server = value;
        else if (arg == "--map")
            document = value;
        else if (arg == "--enable-camera")
            cameras.push_back(value);
        else if (arg == "--enable-alarmdev")
            alarmDevs.push_back(value);
        else if (arg == "--flash")
            flashes.push_back(value);
        else if (arg == "--language" && (value == "0" || value == "1"))
            language = value == "1" ? 1 : 0;
        else if (arg == "--zoom-steps" && std::sscanf(value.c_str(), "%d", &zoomSteps) == 1 && zoomSteps >= 0 &&
                 zoomSteps <= 10)
            continue;
        else if (arg == "--show" && std::sscanf(value.c_str(), "%d", &showSeconds) == 1 && showSeconds >= 0 &&
                 showSeconds <= 86400)
            continue;
        else if (arg == "--png")
            png = value;
        else if (arg == "--name" && value.find('=') != std::string::npos)
            names.push_back(value);
        else if (arg == "--ticks" && std::sscanf(value.c_str(), "%d", &ticks) == 1 && ticks >= 0 && ticks <= 100)
            continue;
        else if (arg == "--size" && std::sscanf(value.c_str(), "%dx%d", &width, &height) == 2 && width > 0 &&
                 height > 0 && width <= 8000 && height <= 8000)
            continue;
        else
            return Usage();
    }
    if (registryFile.empty())
        return Usage();

    if (!libraryToRegister.empty()) {
        ComponentLibrary library;
        if (!library.Load(libraryToRegister)) {
            std::fprintf(stderr, "qel-map-host: %s: %s\n", libraryToRegister.c_str(), library.Error().c_str());
            return 1;
        }
        const int registered = library.Register(registryFile);
        std::printf("call DllRegisterServer 0x%08x\n", static_cast<unsigned>(registered));
        if (registered != S_OK)
            return 1;
    }

    ComponentRegistry registry(registryFile);
    ComponentLibrary library;
    std::unique_ptr<IControl> control = CreateRegisteredControl(registry, kProgId, &library);
    if (!control) {
        std::fprintf(stderr, "qel-map-host: %s is not registered in %s\n", kProgId, registryFile.c_str());
        return 1;
    }
    const TypeInfo* info = control->GetTypeInfo();
    PrintingSink sink(info);
    control->Advise(&sink);
    CWnd host;
    host.Create("MapHost", "qel-map-host", WS_POPUP | WS_VISIBLE, RECT{0, 0, width, height}, nullptr, 0);
    const HWND window = control->CreateControlWindow(host.m_hWnd, RECT{0, 0, width, height}, 1017);
    if (window == 0) {
        std::fprintf(stderr, "qel-map-host: the control made no window\n");
        return 1;
    }

    auto call = [&](DISPID id, std::vector<Variant> args, uint16_t kind = DISPATCH_METHOD) {
        Variant result;
        const int hr = control->Invoke(id, kind, args, &result);
        const DispatchRows::Row* row = nullptr;
        for (const DispatchRows::Row& r : info->members->Rows())
            if (r.id == id && (r.kind & kind) != 0)
                row = &r;
        std::printf("call %s %s\n", row != nullptr && row->name != nullptr ? row->name : "?",
                    hr == S_OK ? result.ToString().c_str() : "failed");
        std::fflush(stdout);
    };
    if (!imgPath.empty())
        call(KV_IMGPATH, {Variant::String(imgPath)}, DISPATCH_PROPERTYPUT);
    // The texts of the button tips come with the attributes (skin 1, the default window colour).
    if (language >= 0)
        call(KV_SETOCXATTRIBUTE, {Variant::Int32(1), Variant::Int32(language), Variant::UInt32(0x00CA9050)});
    if (!server.empty())
        call(KV_SETDOWNLOADPICSERVERIP, {Variant::String(server)});
    for (const std::string& key : cameras)
        call(KV_ENABLECAMERANODE, {Variant::String(key), Variant::Int32(1), Variant::Int32(0)});
    for (const std::string& key : alarmDevs)
        call(KV_ENABLEALARMDEVNODE, {Variant::String(key), Variant::Int32(1), Variant::Int32(0)});
    std::vector<NodeInfo> infos;
    infos.reserve(names.size());
    for (const std::string& name : names) {
        const size_t equals = name.find('=');
        infos.push_back(NodeInfo{name.substr(equals + 1), 0, 0, ""});
        call(KV_SETNODEINFO,
             {Variant::String(name.substr(0, equals)), Variant::Pointer(reinterpret_cast<uintptr_t>(&infos.back()))});
    }
    if (!document.empty())
        call(KV_LOADXMLFILE, {Variant::String(document)});
    for (const std::string& flash : flashes) {
        const size_t colon = flash.find(':');
        if (colon == std::string::npos)
            return Usage();
        call(KV_FLASHINMAP,
             {Variant::Int32(std::atoi(flash.substr(0, colon).c_str())), Variant::String(flash.substr(colon + 1))});
    }
    CWnd* wnd = CWnd::FromHandle(window);
    for (int k = 0; k < ticks && wnd != nullptr; ++k)
        wnd->SendMessage(WM_TIMER, 9, 0);
    // The step button above the slider, pressed as often as asked: each one a larger picture.
    for (int k = 0; k < zoomSteps && wnd != nullptr; ++k)
        wnd->SendMessage(WM_COMMAND, 215, 0);
    QApplication::processEvents();
    if (!png.empty()) {
        const bool saved = wnd != nullptr && wnd->GetWidget()->grab().save(QString::fromStdString(png), "PNG");
        std::printf("saved %s %s\n", png.c_str(), saved ? "ok" : "failed");
    }
    if (showSeconds >= 0) {
        std::fflush(stdout);
        if (showSeconds > 0)
            QTimer::singleShot(showSeconds * 1000, &app, &QApplication::quit);
        app.exec();
    }
    control.reset();
    return 0;
}
