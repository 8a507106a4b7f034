// Device alarms from the logic thread into the alarm processor with a UI thread (an application
// object) that is busy: the logic callback hands the alarm to the processor's queue itself, so
// the processor shows it while the UI thread is blocked in one of its waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "client/alarm/alarmhandler.h"
#include "client/alarm/alarmharness.h"
#include "client/mainwnd/logiccallback.h"
#include "client/ptz/cruisesavewait.h"
#include "client/services/uieventcodes.h"
#include "logic/core/records/alarmrecords.h"
#include "platform/ui/cwnd.h"

namespace {

TEST(AlarmIntake, AnAlarmIsProcessedWhileTheUiThreadWaitsForACruiseSave)
{
    ASSERT_TRUE(qel::ui::IsUiThread());
    alarmtest::Harness h;
    ASSERT_TRUE(h.processor.start());
    DeviceAlarmQueue() = [&h](const LOGIC_COMMAND& alarm) { h.processor.PushMessage(alarm); };

    CCruiseSaveWait save;
    save.Begin();
    constexpr int32_t kSaveSeq = 4711;
    std::vector<alarmtest::TakenEvent> shown;
    // The logic thread: a hard-disk alarm (always shown), then, once the processor has shown it,
    // the answer that ends the UI thread's wait.
    std::thread logic([&] {
        LOGIC_MESSAGE alarm;
        std::memset(&alarm, 0, sizeof(alarm));
        static_cast<LOGIC_COMMAND&>(alarm) = alarmtest::DeviceAlarm("nvr", 5, 2, 1);
        LogicResultCallback(0, &alarm, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (shown.empty() && std::chrono::steady_clock::now() < deadline) {
            shown = h.TakeEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        LOGIC_COMMAND answer{};
        answer.id = LOT_Ptz_SaveCruise;
        answer.kind = LK_RESPONSE;
        answer.seq = kSaveSeq;
        save.Deliver(answer);
    });
    LOGIC_COMMAND answer{};
    const bool answered = save.Wait(kSaveSeq, 60000, &answer);
    logic.join();
    DeviceAlarmQueue() = nullptr;
    EXPECT_TRUE(h.processor.stop());

    EXPECT_TRUE(answered);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].record.id, UEV_AlarmRecord);
    const records::AlarmEvent event = records::AlarmEvent::Read(shown[0].record);
    EXPECT_EQ(event.type, 5);
    EXPECT_EQ(event.deviceId, "nvr");
}

// The program's one alarm handler, as client/app makes it.
TEST(AlarmHandler, TheSingletonQueuesBeforeTheStartAndJoinsOnStop)
{
    CAlarmHandler* handler = CAlarmHandler::GetInstance();
    EXPECT_EQ(handler, CAlarmHandler::GetInstance());
    EXPECT_EQ(handler->PushMessage(alarmtest::SchemeChanged()), 0);
    EXPECT_EQ(handler->Processor().QueueLength(), 1u);
    AlarmProcessorServices none;
    handler->Processor().SetServices(none);
    handler->Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (handler->Processor().QueueLength() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(handler->Processor().QueueLength(), 0u);
    handler->Stop();
    EXPECT_EQ(handler->Processor().state(), ThreadBase::kIdle);
    CAlarmHandler::ReleaseInstance();
}

}  // namespace
