// Free helpers the client's windows share: the program's path parts, a debug console, the
// processor load, monitor rectangles, colour and pair parsing, file-type tests, bitmap cutting,
// scaling and masking, picture loading, deleting and copying files, the local IP address and the
// command-line switch reader. UI thread unless noted; each reports failure through its result
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/wintypes.h"

class CDC;
class CWnd;
class QImage;

// The path cache: filled on the first call, returned unchanged afterwards (whatever module is
// passed). The folder ends with a separator; the drive is empty on this platform.
struct ModulePathInfo {
    std::string fullPath;
    std::string folder;
    std::string drive;
    std::string directory;
    std::string fileName;   // without extension
    std::string extension;  // with its dot
};
const ModulePathInfo& GetModulePathInfo(const void* module = nullptr);

// Makes standard output, input and error unbuffered and writes the console's first line.
void RedirectIOToConsole();

// Processor load in percent from the idle time since the previous call; the caller keeps both
// previous values (0 at first; the first call leaves load unchanged). 0, or -1 when the system's
// figures can't be read (the previous values are then unchanged).
int GetCpuLoad(int* load, int64_t* previousIdle, int64_t* previousSystem);
// The arithmetic of GetCpuLoad on one sample (idle time of all processors and time of day).
void ComputeCpuLoad(int64_t idleTime, int64_t systemTime, int processors, int* load, int64_t* previousIdle,
                    int64_t* previousSystem);

// Work area / whole rectangle of the monitor nearest to the window, else of the primary monitor;
// 0, or -1 with an empty rectangle when neither can be read.
int GetWindowMonitorWorkArea(HWND hwnd, RECT* rect);
int GetWindowMonitorRect(HWND hwnd, RECT* rect);

// "r,g,b" to a colour (red in the low byte); the text's commas are overwritten with terminators.
COLORREF ParseColorText(char* text);
// "a,b" to a 64-bit value: a in the low 32 bits, b in the high ones.
int64_t ParseIntPair(const std::string& text);
// The path's extension (from its last dot) equals extension (with its dot), ignoring case.
bool HasFileExtension(const std::string& path, const std::string& extension);

CDC* GetWindowCDC(CWnd* wnd);
// A 1:1 copy of rect of source into a new bitmap that target receives (its previous handle is let
// go, not deleted); false when source is empty or there is no target.
bool CopyBitmapRect(HBITMAP source, CBitmap* target, const RECT& rect);
// As CopyBitmapRect into mask; then every key-coloured pixel becomes white in the mask and black
// in the source, every other pixel black in the mask.
bool CreateTransparencyMask(HBITMAP source, CBitmap* mask, const RECT& rect, COLORREF key);
// A bitmap of size made from source (smoothly stretched when the size differs); target's old
// bitmap is deleted and the new one attached; false (target unchanged) when it can't be made.
bool ScaleBitmap(CBitmap* target, HBITMAP source, SIZE size);
// A bitmap of the picture, each side capped at 4000 pixels; 0 when it can't be made.
HBITMAP PictureToBitmap(const QImage& picture);
// 0 BMP, 1 ICO, 2 JPEG, 3 GIF, 4 unsupported (see the rule in the source).
int GetImageFileKind(const std::string& path);
HBITMAP LoadImageFromFile(const std::string& path);

// Deletes the file or the folder with all it holds (a trailing "\" or "/" is ignored).
bool DeleteFileOrFolder(const std::string& path);
// Copies the files into the folder; a file that exists there is replaced when the operator says so.
bool CopyFilesToFolder(const std::string& folder, const std::vector<std::string>& files);

// The first IPv4 address of the local host name, dotted; empty when there is none.
std::string GetLocalIpText();
// The value after the first occurrence of the switch up to the next "-", trimmed; empty when the
// switch is absent.
std::string GetSwitchValue(const std::string& text, const std::string& switchText);
