// The player library's one exported class: a COvelaPlayer plays one stream from a player-SDK
// port into one or more windows, with overlays, snapshots, recording, colour and sound.
//
// Windows and bitmaps are 32-bit handles of the video-surface and bitmap registries
// (platform/surface/videosurface.h); a draw hook gets the draw context of the composed picture.
//
// Every method returns 0 (or a positive id or count) for success and a negative code per failing
// step. Threads: the methods may be called from any thread; the draw hook and the analytics
// callback run on the library's threads.
#pragma once

#include <cstdint>

#if defined(__GNUC__)
#define OVELA_PLAYER_API __attribute__((visibility("default")))
#else
#define OVELA_PLAYER_API
#endif

using OvelaHwnd = uint32_t;
using OvelaHbitmap = uint32_t;
using OvelaColorref = uint32_t;  // 0x00BBGGRR
class CDrawContext;
using OvelaHdc = CDrawContext*;

struct OVELA_RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The widest and tallest picture a player shows; larger pictures are dropped.
constexpr int32_t OVELA_MAX_PICTURE_SIDE = 8192;

enum OvelaPlayerProvider : int32_t {
    OVELA_PROVIDER_REDUZI = 1,
    OVELA_PROVIDER_PLAYCTRL = 2,
};

// Buffering model: 1 = 15 frames, 2 = 8 frames (the default), 100 + n = n frames.
enum OvelaPlayerModel : int32_t {
    OVELA_MODEL_15 = 1,
    OVELA_MODEL_8 = 2,
    OVELA_MODEL_N = 100,
};

enum __tOvelaPicFormats : int32_t {
    OVELA_PIC_BMP = 0,
    OVELA_PIC_JPEG = 1,
};

enum ROTATION : int32_t {
    ROTATION_NONE = 0,
    ROTATION_90 = 1,
    ROTATION_180 = 2,
    ROTATION_270 = 3,
};

// A text overlay: position and size in percent of the window; -1, -1 = automatic placement.
struct OSD_INFO_TXT {
    int32_t x;
    int32_t y;
    OvelaColorref colour;
    char text[256];
    int32_t font;  // 1 "Arial", 2 "Serif", 3 "Sans", 101 and 102 the two CJK faces
    int32_t size;
    int32_t bold;
    int32_t transparent;
    OvelaColorref backColour;
};

// A picture overlay: kind 1 = the bitmap below (the library takes it over), 2..6 = the library's
// own pictures (video camera, film strip, alarm beacon, loudspeaker, microphone).
struct OSD_INFO_IMG {
    int32_t x;
    int32_t y;
    int32_t kind;
    OvelaHbitmap bitmap;
};

using OvelaDrawHook = void (*)(OvelaHdc dc, long user);
using OvelaIvsCallback = void (*)(char* data, long kind, long elementSize, long length, long action, long user);

class CMyPlayerImp;

class OVELA_PLAYER_API COvelaPlayer {
public:
    COvelaPlayer(long port, OvelaPlayerProvider provider);
    virtual ~COvelaPlayer();
    // Copies share the implementation; the last copy destroys it.
    COvelaPlayer(const COvelaPlayer& other);
    COvelaPlayer& operator=(const COvelaPlayer& other);

    static int setHINSTANCE(void* instance);
    static int startUp();
    static int cleanUp();
    static void setOSDImgTransparentColor(unsigned long colour);
    static int closeSound();

    int setDecodeHead(char* head, int len);
    int setModel(OvelaPlayerModel model);
    int setBufferSize(int frames);
    int addWindow(OvelaHwnd wnd);
    int removeWindow(OvelaHwnd wnd);
    int stop(OvelaHwnd wnd);
    int play(OvelaHwnd wnd);
    int pause(OvelaHwnd wnd);
    int inputData(const char* data, int len);
    int setRate(int fps);
    int setWidth(OvelaHwnd wnd, int width);
    int setHeight(OvelaHwnd wnd, int height);
    void setOsdEnable(int enable);
    int setOSDTxt(OvelaHwnd wnd, OSD_INFO_TXT* info, int blink);
    int unsetOSDTxt(OvelaHwnd wnd, int id);
    int setOSDImg(OvelaHwnd wnd, OSD_INFO_IMG* info, int blink);
    int unsetOSDImg(OvelaHwnd wnd, int id);
    int setRateOsdTxt(OSD_INFO_TXT* info);
    int setColor(int brightness, int contrast, int saturation, int hue);
    int getColor(int* brightness, int* contrast, int* saturation, int* hue);
    int openSound();
    int setVolume(unsigned short volume);
    unsigned short getVolume();
    int snapPicture(char* path, __tOvelaPicFormats format);
    int startRecord(char* path, int type);
    int stopRecord();
    int setRotateAngle(ROTATION rotation);
    int verticalSyncEnable(int enable);
    int setDisplayRegion(OVELA_RECT* region, OvelaHwnd wnd, int enable);
    int getPictureSize(long* width, long* height);
    int setRemainLastPicFlag(bool remain);
    int registerDrawFun(OvelaHwnd wnd, OvelaDrawHook hook, long user);
    int setIVSCallBack(OvelaIvsCallback callback, long user);

private:
    CMyPlayerImp* imp_;
};
