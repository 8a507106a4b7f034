// qel-web-host: a review host of the web launcher control, in the place of a web page. It registers
// the control into a registry file (as an installer would), makes it through that file by ProgID,
// can paint it to a PNG, and calls one of its methods with the values a page's script would give,
// read from its standard input (one value a line, in the method's order), so a password is on no
// command line, the host's included. The call runs inside the host's message loop; when the control
// asks the host to end that loop it ends, else the page stays (--show) or the host ends at once.
//
//   qel-web-host --registry FILE [--register LIBRARY] [--png FILE] [--size WxH]
//                [--call StartClient|StartQelClient] [--show SECONDS (0: until the window is closed)]
// Prints "call NAME RESULT" after the call and "quit asked CODE" when the control asks (the control's
// log lines go to the standard error: what it started, with its pid, or why nothing); exits 0
// when the loop was ended by the control (or no call was asked for), 3 when a call left it running.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/log/clogger.h"
#include "base/log/cstreamloghandler.h"
#include "platform/component/component.h"
#include "platform/component/dispatchtable.h"
#include "weblauncher/qelwebactivexids.h"

namespace {

using namespace qel::component;

// A device context over a QPainter, as a fresh one is: a black pen one pixel wide, a white brush.
class PainterContext : public IDrawContext {
public:
    explicit PainterContext(QPainter& painter) : painter_(painter)
    {
        painter_.setPen(QPen(Qt::black, 1));
        painter_.setBrush(Qt::white);
    }
    void FillRect(const RECT& r, COLORREF colour) override
    {
        painter_.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                          QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    }
    void Ellipse(const RECT& r) override
    {
        // The right and bottom edges are outside, as a device context's ellipse has them.
        painter_.drawEllipse(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
    }

private:
    QPainter& painter_;
};

class QuitSite : public IControlSite {
public:
    void QuitMessageLoop(int exitCode) override
    {
        ++asked;
        std::printf("quit asked %d\n", exitCode);
        std::fflush(stdout);
        // Posted: the loop ends after the call has returned, as a quit message does.
        QTimer::singleShot(0, qApp, [exitCode] { QApplication::exit(exitCode); });
    }
    int asked = 0;
};

// The page: the control's face, drawn whenever the window paints.
class PageWindow : public QWidget {
public:
    explicit PageWindow(IControl& control) : control_(control) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        PainterContext dc(painter);
        control_.Draw(dc, RECT{0, 0, width(), height()});
    }

private:
    IControl& control_;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: qel-web-host --registry FILE [--register LIBRARY] [--png FILE] [--size WxH] "
                 "[--call StartClient|StartQelClient] [--show SECONDS]\n"
                 "  the call's values come from the standard input, one a line, in the method's order\n");
    return 2;
}

// The method's values from the standard input, each converted to its argument's type; false when a
// line is missing or a number isn't one.
bool ReadValues(const DispatchRows::Row& row, std::vector<Variant>* values)
{
    for (size_t k = 0; k < row.args.Count(); ++k) {
        std::string line;
        if (!std::getline(std::cin, line) || line.size() > 4096)
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (row.args[k] == ArgType::kString) {
            values->push_back(Variant::String(line));
            continue;
        }
        int32_t number = 0;
        if (!Variant::String(line).ToInt32(&number))
            return false;
        values->push_back(Variant::Int32(number));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The control's log lines (what it started, or why it started nothing) on the standard error.
    CStreamLogHandler log(LOG_INFO, true, stderr);
    CLoggerSingleton::GetInstance()->getLogger()->addHandler(&log);
    struct LogOff {
        CStreamLogHandler& log;
        ~LogOff() { CLoggerSingleton::GetInstance()->getLogger()->removeHandler(&log); }
    } logOff{log};
    std::string registryFile, libraryToRegister, png, method;
    int width = 320;
    int height = 200;
    int showSeconds = -1;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (k + 1 >= argc)
            return Usage();
        const std::string value = argv[++k];
        if (arg == "--registry")
            registryFile = value;
        else if (arg == "--register")
            libraryToRegister = value;
        else if (arg == "--png")
            png = value;
        else if (arg == "--call")
            method = value;
        else if (arg == "--size" && std::sscanf(value.c_str(), "%dx%d", &width, &height) == 2 && width > 0 &&
                 height > 0 && width <= 8000 && height <= 8000)
            continue;
        else if (arg == "--show" && std::sscanf(value.c_str(), "%d", &showSeconds) == 1 && showSeconds >= 0 &&
                 showSeconds <= 86400)
            continue;
        else
            return Usage();
    }
    if (registryFile.empty())
        return Usage();

    if (!libraryToRegister.empty()) {
        ComponentLibrary library;
        if (!library.Load(libraryToRegister)) {
            std::fprintf(stderr, "qel-web-host: %s: %s\n", libraryToRegister.c_str(), library.Error().c_str());
            return 1;
        }
        const int registered = library.Register(registryFile);
        std::printf("call DllRegisterServer 0x%08x\n", static_cast<unsigned>(registered));
        if (registered != S_OK)
            return 1;
    }

    const char* progId = qel::weblauncher::kProgId;
    ComponentRegistry registry(registryFile);
    ComponentLibrary library;
    std::unique_ptr<IControl> control = CreateRegisteredControl(registry, progId, &library);
    if (!control) {
        std::fprintf(stderr, "qel-web-host: %s is not registered in %s\n", progId, registryFile.c_str());
        return 1;
    }
    QuitSite site;
    control->SetClientSite(&site);

    if (!png.empty()) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::lightGray);
        {
            QPainter painter(&picture);
            PainterContext dc(painter);
            control->Draw(dc, RECT{0, 0, width, height});
        }
        std::printf("saved %s %s\n", png.c_str(), picture.save(QString::fromStdString(png), "PNG") ? "ok" : "failed");
    }

    std::unique_ptr<PageWindow> page;
    if (showSeconds >= 0) {
        page = std::make_unique<PageWindow>(*control);
        page->setWindowTitle("qel-web-host");
        page->resize(width, height);
        page->show();
        if (showSeconds > 0)
            QTimer::singleShot(showSeconds * 1000, &app, [] { QApplication::exit(0); });
    }

    int code = 0;
    if (!method.empty()) {
        const TypeInfo* info = control->GetTypeInfo();
        const DispatchRows::Row* row = info != nullptr ? info->members->FindByName(method, DISPATCH_METHOD) : nullptr;
        if (row == nullptr) {
            std::fprintf(stderr, "qel-web-host: the control has no method %s\n", method.c_str());
            return 2;
        }
        std::vector<Variant> values;
        if (!ReadValues(*row, &values)) {
            std::fprintf(stderr, "qel-web-host: %zu values for %s expected on the standard input\n", row->args.Count(),
                         method.c_str());
            return 2;
        }
        // The call runs inside the loop, as a page's script does.
        QTimer::singleShot(0, &app, [&] {
            Variant result;
            const int hr = control->Invoke(row->id, DISPATCH_METHOD, values, &result);
            std::printf("call %s %s\n", row->name, hr == S_OK ? result.ToString().c_str() : "failed");
            std::fflush(stdout);
            if (site.asked == 0 && showSeconds < 0) {
                std::printf("the page stays: no quit asked\n");
                QApplication::exit(3);
            }
        });
        code = app.exec();
        for (Variant& v : values)
            v = Variant();
    } else if (showSeconds >= 0) {
        code = app.exec();
    }
    std::fflush(stdout);
    control->SetClientSite(nullptr);
    page.reset();
    control.reset();
    return code;
}
