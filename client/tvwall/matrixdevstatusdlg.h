// The pop-up panel for the status of one matrix device of the TV-wall organisation: the device
// tree owns one for its lifetime, shows it on its matrix item's status command and hands it the
// matrix id. The panel is built from the matrix-status widgets, whose look comes from the interface
// set's "matrix_config.ini": a background, the card slots, fans, power supplies, temperatures, CPU,
// memory and network use, and a clock. Nothing delivers a matrix's status, so only the background
// and the clock draw, and a line in each empty panel says that the platform reports no status; the
// panel refreshes every second while its window exists. UI thread only.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/shell/clientcontext.h"
#include "ui/toolkit/matrixsettings.h"
#include "ui/toolkit/popdlgframe.h"

inline constexpr UINT IDD_MATRIX_DEV_STATUS = 357;
// The lines of the empty card panel and of the empty panel of fans, power supplies and temperatures.
extern const char* const kTextNoCardStatus;
extern const char* const kTextNoUnitStatus;

// A widget made of position and bitmap items read under their names; Move offsets its positions.
class CDrawMatrixBase : public CDrawObjctBase {
public:
    void Draw(CDC*, const RECT*) override {}
    void Offset(int dx, int dy) override { Move(dx, dy); }
    virtual void Move(int dx, int dy);
    // The rectangle around its positions (empty without any).
    RECT Area() const;

protected:
    CPosBase* AddPos(const std::string& name);
    CBmpBase* AddBmp(const std::string& name);
    std::vector<std::unique_ptr<CPosBase>> positions_;
    std::vector<std::unique_ptr<CBmpBase>> bitmaps_;
};

class CDrawBackGround : public CDrawMatrixBase {
public:
    CDrawBackGround();
    void Draw(CDC* dc, const RECT* clip) override;
    // The background bitmap's size (0 x 0 without one).
    SIZE BitmapSize() const;

private:
    CPosBase* pos_;
    CBmpBase* bmp_;
};

class CDrawCard : public CDrawMatrixBase {
public:
    CDrawCard();
};

class CDrawFan : public CDrawMatrixBase {
public:
    CDrawFan();
};

class CDrawTemperature : public CDrawMatrixBase {
public:
    CDrawTemperature();
};

class CDrawPower : public CDrawMatrixBase {
public:
    CDrawPower();
};

class CDrawMemUse : public CDrawMatrixBase {
public:
    CDrawMemUse();

private:
    CDrawText text_;
    CDrawRectArray bar_;
};

// CPU and network use: four bars and four texts at their positions (no names of their own).
class CDrawCpuUse : public CDrawMatrixBase {
public:
    CDrawCpuUse();

private:
    CDrawText text_;
    CDrawRectArray bar_;
};

class CDrawNetUse : public CDrawMatrixBase {
public:
    CDrawNetUse();

private:
    CDrawText text_;
    CDrawRectArray bar_;
};

// The clock: hh:mm:ss at "Time1".."Time8" and yyyy-mm-dd at "Date1".."Date10" with the digit
// bitmaps "Time0".."Time9", "Date0".."Date9" and the separators "TimeColon", "DateColon".
class CDrawTime : public CDrawObjctBase {
public:
    CDrawTime();
    void Draw(CDC* dc, const RECT* clip) override;
    void Offset(int dx, int dy) override;
    // The clock's source of the local time (tests); the system clock when none is set.
    void SetClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

private:
    CPosBase time_[8];
    CPosBase date_[10];
    CBmpBase timeDigits_[10];
    CBmpBase dateDigits_[10];
    CBmpBase timeColon_;
    CBmpBase dateColon_;
    std::function<std::time_t()> clock_;
};

class CMatrixDevStatusDlg : public CPopDlgFrame {
public:
    // context: the language of the title and the texts (none: as they are).
    explicit CMatrixDevStatusDlg(CWnd* parent = nullptr, const ClientContext* context = nullptr);
    ~CMatrixDevStatusDlg() override;

    BOOL Create(CWnd* parent = nullptr);
    void SetMatrixId(const std::string& matrixId) { matrixId_ = matrixId; }
    const std::string& MatrixId() const { return matrixId_; }
    int RefreshMode() const { return refreshMode_; }
    // The widgets in their order, background first.
    const std::vector<std::unique_ptr<CDrawObjctBase>>& Widgets() const { return widgets_; }
    CDrawTime& Clock() { return *clock_; }
    int BackgroundWidth() const { return backgroundWidth_; }
    int BackgroundHeight() const { return backgroundHeight_; }

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void CloseFrame() override;

protected:
    void OnPaint() override;

private:
    const ClientContext* const context_;
    std::string matrixId_;
    int refreshMode_ = 1;
    std::vector<std::unique_ptr<CDrawObjctBase>> widgets_;
    CDrawTime* clock_ = nullptr;
    // Where the cards and where the fans, power supplies and temperatures would show, each said
    // empty in a line of its own.
    std::vector<CDrawMatrixBase*> cards_, units_;
    int backgroundWidth_ = 0;
    int backgroundHeight_ = 0;
    int offsetX_ = 0;
    int offsetY_ = 0;
};
