/*
 * Does small jobs for the client's windows by wrapping system calls, Qt and the platform layer,
 * and hands back plain values or bitmap handles. The only state kept between calls is the cached
 * program path; the processor load keeps its previous sample with the caller. GetCpuLoad gathers
 * figures and leaves the arithmetic to ComputeCpuLoad, which can thus be run on made-up samples.
 * In the bitmap part CreateTransparencyMask builds on CopyBitmapRect, and LoadImageFromFile picks
 * its route by GetImageFileKind and mostly ends in PictureToBitmap.
 */
#include "client/shell/uihelpers.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include "base/text/cmdswitches.h"
#include "platform/ui/cdc.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/hosts.h"
#include "platform/win/filepath.h"
#include "platform/win/shellfileops.h"
#include "platform/win/textcodec.h"

namespace {

// Leading white space is skipped and reading stops at the first character that doesn't fit, so "
// 20" gives 20, "3 " gives 3 and text without a number gives 0.
int LeadingNumber(const char* text)
{
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    // A character to keep exists here, so the backward search finds one too: for " ab " b is 1,
    // the last is 2 and the length 2 - 1 + 1 = 2.
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

const ModulePathInfo& GetModulePathInfo(const void*)
{
    static ModulePathInfo cache;
    static std::once_flag once;
    // The path is taken apart once, even when several threads make the first call together.
    // "/opt/app/client.bin" gives folder "/opt/app/", file name "client" and extension ".bin"; if
    // the link can't be read, the parts stay empty.
    std::call_once(once, [] {
        char buf[4096];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        // readlink writes no terminator, so the string is built from the returned length.
        std::string path = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
        path = path.substr(0, qel::Utf8CutLength(path, 260));
        cache.fullPath = path;
        size_t slash = path.rfind('/');
        cache.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        cache.directory = cache.folder;
        std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        size_t dot = file.rfind('.');
        cache.fileName = dot == std::string::npos ? file : file.substr(0, dot);
        cache.extension = dot == std::string::npos ? std::string() : file.substr(dot);
    });
    return cache;
}

void RedirectIOToConsole()
{
    // setvbuf must come before any other operation on a stream, so call this function before the
    // first input or output.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::ios::sync_with_stdio(true);
    std::fputs("RedirectIOToConsole(). \n重定向输出到控制台，用于测试，发布版本可去除此函数调用。", stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

int GetCpuLoad(int* load, int64_t* previousIdle, int64_t* previousSystem)
{
    if (load == nullptr || previousIdle == nullptr || previousSystem == nullptr)
        return -1;
    // Idle time of all processors and the time of day, both in 100-ns units.
    std::ifstream stat("/proc/stat");
    std::string cpu;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0;
    // The first line of /proc/stat sums up all processors and is labelled "cpu". Time spent
    // waiting for input or output is counted as idle below.
    if (!(stat >> cpu >> user >> nice >> system >> idle >> iowait) || cpu != "cpu")
        return -1;
    long ticks = sysconf(_SC_CLK_TCK);
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    struct timespec now;
    if (ticks <= 0 || clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return -1;
    // Clock ticks become 100-ns units: at 100 ticks a second one tick is 100000 units, so 250 idle
    // ticks are 25000000 units, or 2.5 seconds.
    int64_t idleTime = static_cast<int64_t>((idle + iowait) * (10000000ull / static_cast<unsigned long long>(ticks)));
    // The monotonic clock doesn't jump when someone sets the system time, which would distort the
    // interval between two samples.
    int64_t systemTime = static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
    ComputeCpuLoad(idleTime, systemTime, static_cast<int>(processors), load, previousIdle, previousSystem);
    return 0;
}

void ComputeCpuLoad(int64_t idleTime, int64_t systemTime, int processors, int* load, int64_t* previousIdle,
                    int64_t* previousSystem)
{
    // A previous idle time of 0 marks the first sample: there is nothing to compare with, so the
    // load is left alone and only the sample is stored.
    if (*previousIdle != 0) {
        int64_t delta = systemTime - *previousSystem;
        double idleShare =
            delta != 0 ? static_cast<double>(idleTime - *previousIdle) / static_cast<double>(delta) : 0.0;
        // The idle time is summed over the processors, so its share of the elapsed time is divided
        // by their number; 0.5 rounds. With 2 processors, 1000 idle units in 1000 elapsed ones
        // give 100 - 50 + 0.5, cut to 50. An idle share of 2.5 would give -24, which is raised to
        // 0.
        int value = processors > 0 ? static_cast<int>(100.0 - idleShare * 100.0 / processors + 0.5) : 0;
        *load = value < 0 ? 0 : value;
    }
    *previousIdle = idleTime;
    *previousSystem = systemTime;
}

namespace {

int MonitorRect(HWND hwnd, RECT* rect, bool work)
{
    if (rect == nullptr)
        return -1;
    MONITORINFO info;
    // The primary monitor is asked only when the window's own lookup fails; info then holds the
    // answer of whichever call succeeded.
    if (GetMonitorInfo(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info) ||
        GetMonitorInfo(MonitorFromWindow(0, MONITOR_DEFAULTTOPRIMARY), &info)) {
        *rect = work ? info.rcWork : info.rcMonitor;
        return 0;
    }
    *rect = RECT{};
    return -1;
}

}  // namespace

int GetWindowMonitorWorkArea(HWND hwnd, RECT* rect)
{
    return MonitorRect(hwnd, rect, true);
}

int GetWindowMonitorRect(HWND hwnd, RECT* rect)
{
    return MonitorRect(hwnd, rect, false);
}

// Cuts the text in place, so it must be writable and can't be parsed a second time. Each part
// keeps its low 8 bits: "300,1,2" gives red 44. Without a comma the result is 0 and the text stays
// as it was; with a single comma only red is returned.
COLORREF ParseColorText(char* text)
{
    if (text == nullptr)
        return 0;
    char* first = std::strchr(text, ',');
    if (first == nullptr)
        return 0;
    *first = '\0';
    int red = LeadingNumber(text) & 0xFF;
    char* second = std::strchr(first + 1, ',');
    if (second == nullptr)
        return static_cast<COLORREF>(red);
    *second = '\0';
    int green = LeadingNumber(first + 1) & 0xFF;
    int blue = LeadingNumber(second + 1) & 0xFF;
    return static_cast<COLORREF>(red | green << 8 | blue << 16);
}

int64_t ParseIntPair(const std::string& text)
{
    std::string t = Trim(text);
    if (t.empty())
        return 0;
    size_t comma = t.find(',');
    int32_t a = 0, b = 0;
    if (comma == std::string::npos) {
        // A lone number goes into the high half: "7" gives 7 << 32, with 0 in the low half.
        b = LeadingNumber(t.c_str());
    } else {
        a = LeadingNumber(t.substr(0, comma).c_str());
        b = LeadingNumber(t.substr(comma + 1).c_str());
    }
    // Going through uint32_t stops a negative low half from spreading its sign bits over the high
    // one: "-1,2" gives 0xFFFFFFFF below and 2 above.
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(a)) |
                                static_cast<uint64_t>(static_cast<uint32_t>(b)) << 32);
}

bool HasFileExtension(const std::string& path, const std::string& extension)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    // The dot stays in the compared part, so extension must bring its own: "record.dat.bak" is
    // compared as ".bak".
    return qel::EqualsNoCase(path.substr(dot), extension);
}

CDC* GetWindowCDC(CWnd* wnd)
{
    return wnd ? wnd->GetDC() : nullptr;
}

bool CopyBitmapRect(HBITMAP source, CBitmap* target, const RECT& rect)
{
    std::shared_ptr<QImage> image = CBitmap::ImageOf(source);
    if (!image || image->isNull() || target == nullptr)
        return false;
    // Parts of rect outside the source come out black. The 32-bit format is also what
    // CreateTransparencyMask needs to walk the rows as QRgb values.
    QImage copy = image->copy(qel::ui::ToQRect(rect)).convertToFormat(QImage::Format_RGB32);
    target->Detach();  // let go, not deleted: the caller may still use it
    return target->CreateFromImage(copy) == TRUE;
}

// Changes the source bitmap as well as filling the mask, so a second run on the same source no
// longer finds the key pixels it blackened, unless the key is black.
bool CreateTransparencyMask(HBITMAP source, CBitmap* mask, const RECT& rect, COLORREF key)
{
    if (!CopyBitmapRect(source, mask, rect))
        return false;
    std::shared_ptr<QImage> maskImage = mask->Image();
    std::shared_ptr<QImage> sourceImage = CBitmap::ImageOf(source);
    // A COLORREF has red in its low byte and a QRgb has blue there, hence the conversion; the
    // alpha byte is masked off on both sides of the comparison.
    const QRgb keyRgb = qel::ui::ToQColor(key).rgb() & 0xFFFFFF;
    for (int y = maskImage->height() - 1; y >= 0; --y) {
        QRgb* m = reinterpret_cast<QRgb*>(maskImage->scanLine(y));
        for (int x = 0; x < maskImage->width(); ++x) {
            if ((m[x] & 0xFFFFFF) == keyRgb) {
                m[x] = 0xFFFFFFFF;
                // The mask starts at the rectangle's corner, so its pixel (x, y) is the source's
                // (left + x, top + y). The bounds test matters when rect reaches beyond the
                // source.
                int sx = rect.left + x, sy = rect.top + y;
                if (sourceImage->rect().contains(sx, sy))
                    sourceImage->setPixel(sx, sy, 0xFF000000);
            } else {
                m[x] = 0xFF000000;
            }
        }
    }
    return true;
}

bool ScaleBitmap(CBitmap* target, HBITMAP source, SIZE size)
{
    std::shared_ptr<QImage> image = CBitmap::ImageOf(source);
    if (target == nullptr || !image || size.cx <= 0 || size.cy <= 0)
        return false;
    QImage scaled = (size.cx == image->width() && size.cy == image->height())
                        ? image->copy()
                        : image->scaled(size.cx, size.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return false;
    // The new bitmap is complete before the target's old one is deleted, so a failure leaves the
    // target as it was. Detach then passes the handle on, so that made doesn't delete it when it
    // goes out of scope.
    CBitmap made;
    if (!made.CreateFromImage(scaled))
        return false;
    target->DeleteObject();
    target->Attach(made.Detach());
    return true;
}

HBITMAP PictureToBitmap(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    // Each side is capped by itself and the picture is stretched to fit, so the proportions can
    // change: 5000 x 10 becomes 4000 x 10.
    int w = std::min(picture.width(), 4000), h = std::min(picture.height(), 4000);
    QImage section(w, h, QImage::Format_RGB32);
    if (section.isNull())
        return 0;
    // Transparent parts of the picture show this black ground.
    section.fill(Qt::black);
    QPainter painter(&section);
    painter.drawImage(QRect(0, 0, w, h), picture);
    // The painter must finish before the image it draws on is moved away.
    painter.end();
    return CBitmap::Register(std::make_shared<QImage>(std::move(section)));
}

// Looks for the known extensions anywhere after the first character, not just at the end:
// "a.bmp.txt" counts as BMP, while ".bmp" alone is unsupported. When a name holds several, the
// order of the tests decides.
int GetImageFileKind(const std::string& path)
{
    std::string upper = path;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto after = [&](const char* text) {
        size_t at = upper.find(text);
        return at != std::string::npos && at > 0;
    };
    if (after(".BMP"))
        return 0;
    if (after(".ICO"))
        return 1;
    if (after(".JPG") || after(".JPEG"))
        return 2;
    if (after(".GIF"))
        return 3;
    return 4;
}

HBITMAP LoadImageFromFile(const std::string& path)
{
    int kind = GetImageFileKind(path);
    if (kind == 4)
        return 0;
    QString file = QString::fromStdString(qel::ResolvePath(path));
    // A file that reads as BMP keeps its full size, without the 4000 pixel cap. One that doesn't
    // falls through to the general loader, where Qt works out the format itself.
    if (kind == 0) {
        QImage bmp(file, "BMP");
        if (!bmp.isNull())
            return CBitmap::Register(std::make_shared<QImage>(bmp.convertToFormat(QImage::Format_RGB32)));
    }
    QImage picture(file);
    // A missing or unreadable file gives a null picture, which comes back as handle 0.
    return PictureToBitmap(picture);
}

bool DeleteFileOrFolder(const std::string& path)
{
    std::string p = path;
    // One trailing separator is dropped, so "\" alone becomes an empty path.
    if (!p.empty() && (p.back() == '\\' || p.back() == '/'))
        p.pop_back();
    return qel::DeletePathRecursively(p);
}

bool CopyFilesToFolder(const std::string& folder, const std::vector<std::string>& files)
{
    // The callback runs for a target that already exists; its answer decides whether that file is
    // replaced.
    return qel::CopyFilesIntoFolder(folder, files, [](const std::string& target) {
        // If there is no "/", rfind gives npos, and npos + 1 wraps to 0, so the whole text is the
        // name.
        std::string name = target.substr(target.rfind('/') + 1);
        return MessageBox(0, ("The file \"" + name + "\" is already there. Replace it?").c_str(), "File copying",
                          MB_YESNO | MB_ICONQUESTION) == IDYES;
    });
}

std::string GetLocalIpText()
{
    char host[256];
    if (gethostname(host, sizeof host) != 0)
        return {};
    // A host name that is cut to fit the buffer may come without a terminator.
    host[sizeof host - 1] = '\0';
    addrinfo hints{};
    // Asking for IPv4 only is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return text;
}

std::string GetSwitchValue(const std::string& text, const std::string& switchText)
{
    return qel::SwitchValue(text, switchText);
}
