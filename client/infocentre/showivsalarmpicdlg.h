// CShowIvsAlarmPicDlg: the pop-up window that shows the picture saved for one analytics (IVS)
// alarm with the rule that raised it drawn over it (lines or region, crossing arrows, the object's
// box and trail, the rule's name). The information centre owns one and feeds it the two files of
// an alarm (the JPEG and its ".ivs" record) and a caption; the window is made modeless on first
// use and then kept and reused. UI thread only.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "client/infocentre/showivsalarmpicoverlay.h"
#include "client/shell/clientcontext.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/popdlgframe.h"

inline constexpr UINT IDD_SHOW_IVS_ALARM_PIC = 349;
inline constexpr UINT IDC_IVS_ALARM_PICTURE = 1688;
inline constexpr UINT IDC_IVS_ALARM_TEXT = 1687;

class CShowIvsAlarmPicDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CShowIvsAlarmPicDlg)

    // labels: the two direction labels of cross-fence rules (the main window's); translate: the
    // language of the texts (none: the texts as they are).
    explicit CShowIvsAlarmPicDlg(IvsFenceLabels labels = {}, CWnd* parent = nullptr, Translator translate = {});
    ~CShowIvsAlarmPicDlg() override;
    static void RegisterTemplate();

    // Bit 0: the picture file exists; bit 1: the record file exists.
    void CheckAlarmFiles(const std::string& picturePath, const std::string& recordPath);
    void SetAlarmText(const std::string& text) { caption_ = text; }
    // Loads the picture scaled to the picture area and the record: 0 after the attempt, -1 when a
    // path is empty. A picture that does not load leaves "Picture is too big or maybe delete!".
    int LoadAlarmPicture(const std::string& picturePath, const std::string& recordPath);
    // The owner's order for one alarm: creates (centred over parent) and shows the window when
    // needed, checks the files, keeps the caption, loads and redraws.
    void ShowAlarm(const std::string& picturePath, const std::string& recordPath, const std::string& caption,
                   CWnd* parent);

    int FileFlags() const { return fileFlags_; }
    bool HasRecord() const { return !record_.empty(); }
    // The shown picture with its overlay (null image when there is none).
    QImage PictureImage() const;
    std::string CaptionText();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnDrawItem(int controlId, LPDRAWITEMSTRUCT drawItem) override;

private:
    // Draws the overlay into the picture once per load.
    void DrawOverlay();

    IvsFenceLabels labels_;
    const Translator translate_;
    CStatic picture_;
    CStatic text_;
    CBitmap bitmap_;  // the picture scaled to the picture area, overlay included
    bool pictureShown_ = false;
    bool overlayDrawn_ = false;
    int fileFlags_ = 0;
    std::vector<uint8_t> record_;  // empty when the last record could not be read whole
    std::string caption_;
};
