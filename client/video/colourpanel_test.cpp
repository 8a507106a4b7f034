// The colour panel beside live video of the simulated platform: a slider move sends 1015 with its
// slot layout and the window's picture gets brighter; the values stay with the window; an idle
// window greys the sliders at 64; a window playing from a decode channel keeps its colour without a
// command; slider messages from other senders change nothing.
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/services/bartestsupport.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/recordingmainwindow.h"
#include "client/video/adjustcolordlg.h"
#include "client/video/livegridfixture.h"
#include "logic/core/records/liverecords.h"
#include "logic/playback/decodechannel.h"

namespace {

using qel::client::testing::LiveClient;
using qel::client::testing::LiveGridFixture;

// The main window as the panel sees it: its commands are kept and go on to the logic module.
class ColourPanelTest : public LiveGridFixture {
protected:
    // The mean luma of the window's newest picture once `pictures` more have been shown.
    double MeanLuma(int window, uint64_t pictures = 3)
    {
        auto surface = SurfaceOf(window);
        if (!surface)
            return -1;
        const uint64_t until = surface->publishedCount() + pictures;
        if (!PumpUntil([&] { return surface->publishedCount() >= until; }))
            return -1;
        auto frame = surface->latestFrame();
        const I420Planes planes = frame ? frame->i420Planes() : I420Planes();
        if (!frame || frame->format != VideoFrame::kI420 || frame->width <= 0 || frame->height <= 0 || !planes)
            return -1;
        const size_t luma = static_cast<size_t>(frame->width) * static_cast<size_t>(frame->height);
        double sum = 0;
        for (int y = 0; y < frame->height; ++y)
            for (int x = 0; x < frame->width; ++x)
                sum += planes.plane[0][static_cast<size_t>(y) * planes.stride[0] + x];
        return sum / static_cast<double>(luma);
    }
    // As a drag does: the thumb moves, then the slider tells the panel.
    void Move(CAdjustColorDlg& panel, int slider, int position)
    {
        panel.Skin().m_sliders[slider].SetPos(position);
        panel.SendMessage(WM_SKIN_SLIDER_POS, reinterpret_cast<WPARAM>(&panel.Skin().m_sliders[slider]), position);
    }
    static std::vector<int> Positions(CAdjustColorDlg& panel)
    {
        std::vector<int> out;
        for (CSkinSlider& slider : panel.Skin().m_sliders)
            out.push_back(slider.GetPos());
        return out;
    }
    static std::vector<bool> Enabled(CAdjustColorDlg& panel)
    {
        std::vector<bool> out;
        for (CSkinSlider& slider : panel.Skin().m_sliders)
            out.push_back(slider.IsWindowEnabled() != FALSE);
        out.push_back(panel.Skin().m_btnDefault.IsWindowEnabled() != FALSE);
        return out;
    }
    // The grid with the panel beside it, as one picture.
    void SaveBeside(CAdjustColorDlg& panel, const std::string& name)
    {
        qel::ui::ProcessPendingMessages(100);
        const std::string gridFile = std::string(QEL_SCREENSHOT_DIR) + "/" + name + "-grid.png";
        const std::string panelFile = std::string(QEL_SCREENSHOT_DIR) + "/" + name + "-panel.png";
        QDir().mkpath(QEL_SCREENSHOT_DIR);
        ASSERT_TRUE(qel::ui::SaveWindowImage(&parent_, gridFile));
        ASSERT_TRUE(qel::ui::SaveWindowImage(&panel, panelFile));
        const QImage grid(QString::fromStdString(gridFile));
        const QImage side(QString::fromStdString(panelFile));
        QImage both(grid.width() + side.width() + 8, std::max(grid.height(), side.height()), QImage::Format_RGB32);
        both.fill(QColor(18, 22, 28));
        QPainter painter(&both);
        painter.drawImage(0, 0, grid);
        painter.drawImage(grid.width() + 8, 0, side);
        painter.end();
        EXPECT_TRUE(both.save(QString::fromStdString(std::string(QEL_SCREENSHOT_DIR) + "/" + name + ".png")));
        std::remove(gridFile.c_str());
        std::remove(panelFile.c_str());
    }

    qel::bars::testing::ProgramFolder folder_;
};

TEST_F(ColourPanelTest, FollowsTheSelectedWindowAndColoursItsPicture)
{
    StartPlatform(1, 2);
    LogIn();
    grid_->Control().SelectWindow(0);
    ASSERT_EQ(handler_.OpenCamera(cameras_[0], 0, "camera 0", 0, 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return Playing(0); }));
    grid_->Control().SelectWindow(0);  // the open moved the selection on

    qel::client::testing::RecordingMainWindow tap(client_.get());
    CAdjustColorDlg panel(&grid_->Control(), &records_, &tap, folder_.Context());
    panel.SetDecodeChannels(CDecodeChannelTable::GetInstance());
    ASSERT_TRUE(panel.Create(&parent_));
    panel.ShowWindow(SW_SHOW);
    panel.LoadWindowColor(-1);
    EXPECT_EQ(Positions(panel), (std::vector<int>{64, 64, 64, 64}));
    EXPECT_EQ(Enabled(panel), (std::vector<bool>{true, true, true, true, true}));
    int minimum = 0, maximum = 0;
    panel.Skin().m_sliders[3].GetRange(minimum, maximum);
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 128);

    const double neutral = MeanLuma(0);
    ASSERT_GT(neutral, 0);

    // Brightness to 128: one 1015 of kind 2 with the window's camera and stream type.
    Move(panel, 0, 128);
    ASSERT_EQ(tap.sent.size(), 1u);
    const LOGIC_COMMAND& c = tap.sent[0];
    EXPECT_EQ(c.id, 1015);
    EXPECT_EQ(c.kind, 2);
    EXPECT_EQ(c.seq, 0);
    EXPECT_EQ(c.result, 0);
    const records::LiveColour colour{
        .brightness = 128, .contrast = 64, .saturation = 64, .hue = 64, .streamType = 1, .cameraId = cameras_[0]};
    EXPECT_EQ(records::LiveColour::Read(c), colour);
    // Nothing else: every byte the record does not name stays zero.
    LOGIC_COMMAND expected{};
    expected.id = c.id;
    expected.kind = c.kind;
    colour.Write(expected);
    EXPECT_EQ(std::memcmp(&c, &expected, sizeof c), 0);
    EXPECT_EQ(records_.GetWindowInfo(0)->brightness, 128);

    double brighter = 0;
    EXPECT_TRUE(PumpUntil([&] {
        brighter = MeanLuma(0, 1);
        return brighter > neutral + 40;
    })) << "mean luma "
        << neutral << " at 64, " << brighter << " at 128";
    SaveBeside(panel, "colour-panel");

    // Other senders, and the mouse leaving a slider, change no value.
    panel.SendMessage(WM_SKIN_SLIDER_POS, reinterpret_cast<WPARAM>(&panel), 10);
    panel.SendMessage(WM_SKIN_SLIDER_POS, 0, 10);
    panel.SendMessage(WM_SKIN_SLIDER_POS, reinterpret_cast<WPARAM>(&panel.Skin().m_sliders[1]), 10 + kSliderLeaveFlag);
    EXPECT_EQ(tap.sent.size(), 1u);
    EXPECT_EQ((std::vector<int>{panel.Brightness(), panel.Contrast(), panel.Saturation(), panel.Hue()}),
              (std::vector<int>{128, 64, 64, 64}));

    // An idle window shows 64 on greyed sliders; a move there sends and stores nothing.
    grid_->Control().SelectWindow(1);
    panel.LoadWindowColor(-1);
    EXPECT_EQ(Positions(panel), (std::vector<int>{64, 64, 64, 64}));
    EXPECT_EQ(Enabled(panel), (std::vector<bool>{false, false, false, false, false}));
    Move(panel, 2, 100);
    EXPECT_EQ(tap.sent.size(), 1u);
    EXPECT_EQ(records_.GetWindowInfo(1)->saturation, 64);

    // Back on the live window: its values again. A reload for another window is not the panel's.
    grid_->Control().SelectWindow(0);
    panel.LoadWindowColor(5);
    EXPECT_EQ(Positions(panel)[0], 64);
    panel.LoadWindowColor(0);
    EXPECT_EQ(Positions(panel), (std::vector<int>{128, 64, 64, 64}));

    // DefaultValue sends 64 everywhere.
    panel.SendMessage(WM_COMMAND, IDC_COLOR_DEFAULT, 0);
    ASSERT_EQ(tap.sent.size(), 2u);
    EXPECT_EQ(records::LiveColour::Read(tap.sent[1]).brightness, 64);
    EXPECT_EQ(records_.GetWindowInfo(0)->brightness, 64);

    // A window playing from a decode channel takes the colour on that channel (port = window).
    constexpr int kDecodeWindow = 2;
    ASSERT_EQ(CDecodeChannelTable::GetInstance()->CreateChannels(4), 1);
    CDecodeChannel* channel = CDecodeChannelTable::GetInstance()->GetChannel(kDecodeWindow);
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(channel->OpenStream(kDecodeWindow, CDecodeSoftChannel::kTypeReduzi, 1, nullptr, 0), 0);
    WND_VIDEO_INFO* recording = records_.GetWindowInfo(kDecodeWindow);
    recording->busy = 2;
    recording->cameraId = cameras_[1];
    grid_->Control().SelectWindow(kDecodeWindow);
    panel.LoadWindowColor(-1);
    EXPECT_EQ(Enabled(panel)[0], true);
    Move(panel, 2, 20);
    Move(panel, 3, 100);
    EXPECT_EQ(tap.sent.size(), 2u) << "no command for a decode channel";
    EXPECT_EQ(recording->saturation, 20);
    EXPECT_EQ(recording->hue, 100);
    channel->CloseStream(kDecodeWindow);
    recording->Reset();

    // The live-video handler reloads the panel when the selected window's video closes.
    grid_->Control().SelectWindow(0);
    panel.LoadWindowColor(-1);
    EXPECT_EQ(Enabled(panel)[0], true);
    handler_.SetVideoChangeListener([&](int window) { panel.LoadWindowColor(window); });
    handler_.CloseVideo(0);
    EXPECT_EQ(Enabled(panel)[0], false);
    handler_.SetVideoChangeListener(nullptr);

    // Enter does not close the panel.
    MSG enter{};
    enter.hwnd = panel.GetSafeHwnd();
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    EXPECT_TRUE(panel.PreTranslateMessage(&enter));
    EXPECT_TRUE(panel.IsWindowVisible());
    panel.SendMessage(WM_COMMAND, IDC_COLOR_CLOSE, 0);
    EXPECT_FALSE(panel.IsWindowVisible());
}

}  // namespace
