/*
 * Forwards the exported player calls to a reference-counted CMyPlayerImp, so that copies of a
 * COvelaPlayer act on one stream and the implementation stays out of the public header. The static
 * methods work on process-wide state instead: the audio thread, the buffer manager, the video
 * timer service and the overlay settings. startUp() belongs before the first player and cleanUp()
 * after the last one is gone. Result codes pass through unchanged.
 */
#include "player/ovelaplayer.h"

#include "platform/playsdk/playm4.h"
#include "player/caudiothread.h"
#include "player/cbuffermanager.h"
#include "player/cmyplayerimp.h"
#include "player/cvideotimer.h"
#include "player/osd.h"

namespace {
void* moduleInstance = nullptr;
}

// The destructor's release() has no addRef() here to match it: a new implementation already counts
// its creator.
COvelaPlayer::COvelaPlayer(long port, OvelaPlayerProvider provider) : imp_(new CMyPlayerImp(port, provider)) {}

COvelaPlayer::~COvelaPlayer()
{
    imp_->release();
}

COvelaPlayer::COvelaPlayer(const COvelaPlayer& other) : imp_(other.imp_)
{
    imp_->addRef();
}

COvelaPlayer& COvelaPlayer::operator=(const COvelaPlayer& other)
{
    // Comparing implementations covers both self-assignment and two copies of one player. The new
    // one is referenced before the old one is released, and that release may destroy the old
    // player.
    if (imp_ != other.imp_) {
        other.imp_->addRef();
        imp_->release();
        imp_ = other.imp_;
    }
    return *this;
}

int COvelaPlayer::setHINSTANCE(void* instance)
{
    moduleInstance = instance;
    return 0;
}

int COvelaPlayer::startUp()
{
    // Called for its side effect: the audio thread object exists from here on.
    CAudioThread::instance();
    // A service that is already installed stays, so a repeated startUp() does not replace the
    // timers of running players.
    if (CVideoTimerService::current() == nullptr) {
        CVideoTimerService::install(CVideoTimerService::create());
    }
    return 0;
}

int COvelaPlayer::cleanUp()
{
    // Also drops the buffer manager, which startUp() does not touch; the timer service goes last.
    CAudioThread::destroyInstance();
    CBufferManager::destroyInstance();
    CVideoTimerService::uninstall();
    return 0;
}

void COvelaPlayer::setOSDImgTransparentColor(unsigned long colour)
{
    // The cast keeps the low 32 bits where unsigned long has 64; the setting applies to the
    // overlays of every player.
    SetOsdTransparentColour(static_cast<uint32_t>(colour));
}

int COvelaPlayer::closeSound()
{
    // Takes no port, so it silences whichever player is heard. Clearing the owner as well lets the
    // next openSound() count as a fresh start, even from the same player.
    PlayM4_StopSound();
    CAudioThread::instance()->clearSoundOwner();
    return 0;
}

int COvelaPlayer::setDecodeHead(char* head, int len)
{
    return imp_->setDecodeHead(head, len);
}

int COvelaPlayer::setModel(OvelaPlayerModel model)
{
    return imp_->setModel(model);
}

int COvelaPlayer::setBufferSize(int frames)
{
    return imp_->setBufferSize(frames);
}

int COvelaPlayer::addWindow(OvelaHwnd wnd)
{
    return imp_->addWindow(wnd);
}

int COvelaPlayer::removeWindow(OvelaHwnd wnd)
{
    return imp_->removeWindow(wnd);
}

int COvelaPlayer::stop(OvelaHwnd wnd)
{
    // The same call as removeWindow(), with the same codes; it concerns this one window.
    return imp_->removeWindow(wnd);
}

int COvelaPlayer::play(OvelaHwnd wnd)
{
    return imp_->play(wnd);
}

int COvelaPlayer::pause(OvelaHwnd wnd)
{
    return imp_->pause(wnd);
}

int COvelaPlayer::inputData(const char* data, int len)
{
    // A nonzero result means the bytes were not taken, and the caller has to offer the same ones
    // again.
    return imp_->inputData(data, len);
}

int COvelaPlayer::setRate(int fps)
{
    return imp_->setRate(fps);
}

int COvelaPlayer::setWidth(OvelaHwnd wnd, int width)
{
    return imp_->setWidth(wnd, width);
}

int COvelaPlayer::setHeight(OvelaHwnd wnd, int height)
{
    return imp_->setHeight(wnd, height);
}

void COvelaPlayer::setOsdEnable(int enable)
{
    imp_->setOsdEnable(enable);
}

int COvelaPlayer::setOSDTxt(OvelaHwnd wnd, OSD_INFO_TXT* info, int blink)
{
    // The positive result is the id that unsetOSDTxt() takes; pictures of the same window draw
    // from the same counter.
    return imp_->setOSDTxt(wnd, info, blink);
}

int COvelaPlayer::unsetOSDTxt(OvelaHwnd wnd, int id)
{
    return imp_->unsetOSDTxt(wnd, id);
}

int COvelaPlayer::setOSDImg(OvelaHwnd wnd, OSD_INFO_IMG* info, int blink)
{
    return imp_->setOSDImg(wnd, info, blink);
}

int COvelaPlayer::unsetOSDImg(OvelaHwnd wnd, int id)
{
    return imp_->unsetOSDImg(wnd, id);
}

int COvelaPlayer::setRateOsdTxt(OSD_INFO_TXT* info)
{
    return imp_->setRateOsdTxt(info);
}

int COvelaPlayer::setColor(int brightness, int contrast, int saturation, int hue)
{
    // Here 1 means accepted and 0 refused, so the result cannot be tested the way addWindow()'s
    // is.
    return imp_->setColor(brightness, contrast, saturation, hue);
}

int COvelaPlayer::getColor(int* brightness, int* contrast, int* saturation, int* hue)
{
    return imp_->getColor(brightness, contrast, saturation, hue);
}

int COvelaPlayer::openSound()
{
    return imp_->openSound();
}

int COvelaPlayer::setVolume(unsigned short volume)
{
    return imp_->setVolume(volume);
}

unsigned short COvelaPlayer::getVolume()
{
    return imp_->getVolume();
}

int COvelaPlayer::snapPicture(char* path, __tOvelaPicFormats format)
{
    return imp_->snapPicture(path, format);
}

int COvelaPlayer::startRecord(char* path, int type)
{
    return imp_->startRecord(path, type);
}

int COvelaPlayer::stopRecord()
{
    return imp_->stopRecord();
}

int COvelaPlayer::setRotateAngle(ROTATION rotation)
{
    return imp_->setRotateAngle(rotation);
}

int COvelaPlayer::verticalSyncEnable(int enable)
{
    return imp_->verticalSyncEnable(enable);
}

int COvelaPlayer::setDisplayRegion(OVELA_RECT* region, OvelaHwnd wnd, int enable)
{
    return imp_->setDisplayRegion(region, wnd, enable);
}

int COvelaPlayer::getPictureSize(long* width, long* height)
{
    return imp_->getPictureSize(width, height);
}

int COvelaPlayer::setRemainLastPicFlag(bool remain)
{
    return imp_->setRemainLastPicFlag(remain);
}

int COvelaPlayer::registerDrawFun(OvelaHwnd wnd, OvelaDrawHook hook, long user)
{
    return imp_->registerDrawFun(wnd, hook, user);
}

int COvelaPlayer::setIVSCallBack(OvelaIvsCallback callback, long user)
{
    return imp_->setIVSCallBack(callback, user);
}
