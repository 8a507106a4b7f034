// The map control by class id and dispatch number: what its host includes (with nodeinfo.h).
// The control lives in libKorvane.so and is made through the client's registry file by its
// ProgID "KORVANE.KorvaneCtrl.1".
//
//   methods   1 long  LoadXMLFile(BSTR filePath)
//             2 void  HidePanel(long IfNot)
//             3 long  LocateToMap(long lType, BSTR strId)
//             4 long  FlashInMap(long lType, BSTR strId)
//             5 long  StopFlashInMap(BSTR strCameraId)
//             6 short LocateSubMap(short nSubMapId, short nParam)
//             7 short EnableCameraNode(BSTR strCameraId, short nCommType, short nRefresh)
//             8 short EnableEmapNode(short nEmapId, short nCommType, short nRefresh)
//             9 short EnableAlarmDevNode(BSTR strAlarmDevId, short nCommType, short nRefresh)
//            11 void  FitToClient()
//            12 short ClearMapCtrl()
//            13 short ClearNodeRight()
//            14 short SetNodeInfo(BSTR strCameraId, const NodeInfo* pInfo)   (pointer-wide)
//            15 short RefreshCurrentMap()
//            16 long  LoadDomainXML(BSTR filePath, BSTR strDomainId)
//            17 long  InputDomainNameInfo(BSTR strCoding, BSTR strName, long nParam)
//            18 long  EnableIconZoom(long bAuto)
//            19 long  GetCameraCountInEmap(long nEmapId, long nParam)
//            20 long  GetCameraListInEmap(long nEmapId, char* szCameraList, long nParam)  (pointer-wide)
//            21 long  SetOcxAttribute(long nVersion, long nLanguage, OLE_COLOR color)
//            22 long  SetDownLoadPicServerIP(BSTR strServerIP)
//   property 10 BSTR  ImgPath (get and put)
//   events    1 onCameraSelected(long lType, BSTR strCameraId)
//             2 onMapChanged(long lMapId, BSTR strText)
//             3 onCameraDoubleClicked(long lType, BSTR strCameraId)
//             4 onImageNotFound(long nType, BSTR strImgRoot, BSTR strFileName)
//             5 onSubMapSelected(short nMapId, short nParam)
//             6 onSystemBtnClicked(long nBtnType, long nParam)
//             7 onLBtnDownOnSystemPanel(unsigned long nFlags, long pointX, long pointY, long nParam)
//             8 onDomainXmlNotFound(BSTR strDomainId, long nParam)
//             9 onRBtnDownOnCtrl(long bSel, long nNodeType, BSTR strId, long nParam)
//            10 OnTrackFrame(BSTR strNodeList, long nParam)
#pragma once

#include <cstdint>

namespace qel::korvane {

constexpr char kClassId[] = "{4B9E2D71-8C3A-4F05-A1D6-3E7F0B9C2A51}";
constexpr char kProgId[] = "KORVANE.KorvaneCtrl.1";
constexpr char kTypeName[] = "Korvane Control";
constexpr char kPropPageClassId[] = "{4B9E2D72-8C3A-4F05-A1D6-3E7F0B9C2A51}";
constexpr char kPropPageProgId[] = "KORVANE.KorvanePropPage.1";
constexpr char kPropPageTypeName[] = "Korvane Property Page";
constexpr char kTypeLibId[] = "{4B9E2D70-8C3A-4F05-A1D6-3E7F0B9C2A51}";
constexpr char kTypeLibName[] = "KorvaneLib";
constexpr char kTypeLibVersion[] = "1.0";
constexpr uint32_t kTypeLibLocale = 0x0409;
// Activate when visible, set client site first, inside-out, cannot link inside, recompose on resize.
constexpr uint32_t kMiscStatus = 0x20191;

enum KorvaneDispId : int32_t {
    KV_LOADXMLFILE = 1,
    KV_HIDEPANEL = 2,
    KV_LOCATETOMAP = 3,
    KV_FLASHINMAP = 4,
    KV_STOPFLASHINMAP = 5,
    KV_LOCATESUBMAP = 6,
    KV_ENABLECAMERANODE = 7,
    KV_ENABLEEMAPNODE = 8,
    KV_ENABLEALARMDEVNODE = 9,
    KV_IMGPATH = 10,
    KV_FITTOCLIENT = 11,
    KV_CLEARMAPCTRL = 12,
    KV_CLEARNODERIGHT = 13,
    KV_SETNODEINFO = 14,
    KV_REFRESHCURRENTMAP = 15,
    KV_LOADDOMAINXML = 16,
    KV_INPUTDOMAINNAMEINFO = 17,
    KV_ENABLEICONZOOM = 18,
    KV_GETCAMERACOUNTINEMAP = 19,
    KV_GETCAMERALISTINEMAP = 20,
    KV_SETOCXATTRIBUTE = 21,
    KV_SETDOWNLOADPICSERVERIP = 22,
};

enum KorvaneEventId : int32_t {
    KVE_ONCAMERASELECTED = 1,
    KVE_ONMAPCHANGED = 2,
    KVE_ONCAMERADOUBLECLICKED = 3,
    KVE_ONIMAGENOTFOUND = 4,
    KVE_ONSUBMAPSELECTED = 5,
    KVE_ONSYSTEMBTNCLICKED = 6,
    KVE_ONLBTNDOWNONSYSTEMPANEL = 7,
    KVE_ONDOMAINXMLNOTFOUND = 8,
    KVE_ONRBTNDOWNONCTRL = 9,
    KVE_ONTRACKFRAME = 10,
};

// The kinds of map node in every method and event.
enum MapNodeType : int32_t {
    kNodeCamera = 1,
    kNodeSpeedDome = 2,
    kNodeHemisphere = 3,
    kNodeSubMap = 4,
    kNodeAlarmDev = 5,
    kNodeDomain = 6,
    kNodeIpCamera = 10,
    kNodeAlarmInput = 11,
    kNodeAlarmOutput = 12,
    kNodeDoor = 13,
    kNodeSpotInput = 14,
    kNodeSpotOutput = 15,
};

// Cameras of every kind: fixed, speed dome, hemisphere and IP camera.
inline bool IsCameraType(int type)
{
    return type == kNodeCamera || type == kNodeSpeedDome || type == kNodeHemisphere || type == kNodeIpCamera;
}

}  // namespace qel::korvane
