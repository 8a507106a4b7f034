#include "base/net/itpobject.h"

#include <gtest/gtest.h>

#include "base/net/tp_test_support.h"
#include "base/net/tpudpclient.h"
#include "base/test/wait_until.h"

namespace {

// The base behaviour, with the pure operations doing nothing.
class BareObject : public ITPObject {
public:
    BareObject(ITPListener* listener, CNewMutex* lock = nullptr) : ITPObject(listener, 7, lock) {}
    int32_t Send(int32_t connectionId, const char* data, int32_t length) override
    {
        CNewMutexGuard guard(*lock_);
        DataRow* row = getDataRow(connectionId, socket_, data, length);
        sendQueue_.push_back(row);
        return row->sendId;
    }
    int32_t poll() override
    {
        fireTimers();
        return -1;
    }
    int32_t rawSend(int32_t, const char*, int32_t) override { return -1; }
    void setSendIdCounter(int32_t v) { sendIdCounter_ = v; }
    int32_t recvBufferSize() const { return recvBufferSize_; }
};

TEST(ITPObject, OperationsOfOtherKindsAreNotSupported)
{
    BareObject o(nullptr);
    EXPECT_EQ(o.closeConnection(1), -101);
    EXPECT_EQ(o.listen(nullptr, 0), -101);
    EXPECT_EQ(o.connect("127.0.0.1", 1), -101);
    EXPECT_EQ(o.connectFrom("127.0.0.1", 1, "127.0.0.1", 2), -101);
    EXPECT_EQ(o.close(), 0);
    EXPECT_EQ(o.getSocket(), TP_INVALID_SOCKET);
}

TEST(ITPObject, SettingsRefuseOutOfRangeValues)
{
    BareObject o(nullptr);
    struct Case {
        int32_t kind, bytes, result;
    } cases[] = {{1, 4096, 0}, {2, 0, 0}, {1, -1, -2}, {3, 10, -1}, {0, 10, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(o.setSocketBufferSize(c.kind, c.bytes), c.result) << c.kind << " " << c.bytes;
    EXPECT_EQ(o.setSelectTimeout(0, -1), -1);
    EXPECT_EQ(o.setSelectTimeout(-1, 0), -1);
    EXPECT_EQ(o.setSelectTimeout(3, 0), 0);
    EXPECT_EQ(o.setRecvBufferSize(0), -1);
    EXPECT_EQ(o.setRecvBufferSize(1048576), -1);
    EXPECT_EQ(o.recvBufferSize(), 65536);
    EXPECT_EQ(o.setRecvBufferSize(1048575), 0);
    EXPECT_EQ(o.recvBufferSize(), 1048575);
    EXPECT_EQ(o.setTimer(-1, 0, 0), -1);
    EXPECT_EQ(o.setTimer(0, -1, 0), -1);
    EXPECT_EQ(o.killTimer(42), -1);
}

TEST(ITPObject, SendIdAfter0x7FFEFFFFIsOneAgain)
{
    BareObject o(nullptr);
    const char data[] = "x";
    EXPECT_EQ(o.Send(0, data, 1), 1);
    o.setSendIdCounter(0x7FFEFFFE);
    EXPECT_EQ(o.Send(0, data, 1), 0x7FFEFFFF);
    EXPECT_EQ(o.Send(0, data, 1), 1);
    EXPECT_EQ(o.getSendQueue(0)->size(), 3u);
    EXPECT_EQ(o.clearSendQueue(), 0);
    EXPECT_TRUE(o.getSendQueue(0)->empty());
}

TEST(ITPObject, TimerFiresAtFirstPollThenEveryIntervalWithLockReleased)
{
    RecordingListener l;
    auto* lock = new DepthMutex();
    l.lock = lock;
    BareObject o(&l, lock);
    const int32_t timer = o.setTimer(60, 0, 99);
    ASSERT_GT(timer, 0);
    const int64_t fired = OV_GetMilliseconds();  // no later than the timer's own reading
    EXPECT_EQ(o.poll(), -1);                     // no socket: -1, timers still fire
    ASSERT_EQ(l.count("timeout"), 1);
    EXPECT_EQ(l.events[0].connection, timer);
    EXPECT_EQ(l.events[0].value, 99);
    EXPECT_EQ(l.events[0].lockDepth, 0);
    o.poll();
    if (OV_GetMilliseconds() - fired < 60) {  // a stalled machine may have let the interval pass
        EXPECT_EQ(l.count("timeout"), 1);     // not yet due again
    }
    ASSERT_TRUE(WaitUntil([&] {
        o.poll();
        return l.count("timeout") >= 2;  // more when the machine stalled for two intervals
    }));
    EXPECT_EQ(o.killTimer(timer), 0);
    const int beforeKill = l.count("timeout");
    // A timer due one interval after the kill: the killed timer, had it stayed, would be due by
    // then as well, and a poll fires the due timers in the order they were set.
    const int32_t later = o.setTimer(3600 * 1000, 60, 100);
    ASSERT_TRUE(WaitUntil([&] {
        o.poll();
        return l.count("timeout") > beforeKill;
    }));
    ASSERT_EQ(l.count("timeout"), beforeKill + 1);
    EXPECT_EQ(l.events.back().connection, later);
}

TEST(ITPObject, TimerWithFirstDelayAndRemovedByOnTimeoutResult)
{
    RecordingListener l;
    BareObject o(&l);
    const int64_t set = OV_GetMilliseconds();
    const int32_t timer = o.setTimer(0, 40, 5);
    l.timeoutAnswer = 1;
    o.poll();
    if (OV_GetMilliseconds() - set < 40) {  // a stalled machine may have let the delay pass
        EXPECT_EQ(l.count("timeout"), 0);
    }
    ASSERT_TRUE(WaitUntil([&] {
        o.poll();
        return l.count("timeout") == 1;
    }));
    EXPECT_EQ(o.killTimer(timer), -1);  // already removed
    o.poll();
    EXPECT_EQ(l.count("timeout"), 1);
}

// A listener that kills its own timer and sets another from inside the callback.
struct ReentrantTimerListener : ITPListener {
    ITPObject* o = nullptr;
    int32_t second = 0;
    int calls = 0;
    int32_t onData(int32_t, int32_t, const char*, int32_t) override { return 0; }
    int32_t onClose(int32_t, int32_t) override { return 0; }
    int32_t onConnect(int32_t, int32_t, const char*, int32_t) override { return 0; }
    int32_t onSendDataAck(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t onSendQueue(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t onTimeout(int32_t timerId, int32_t) override
    {
        ++calls;
        o->killTimer(timerId);
        second = o->setTimer(1000, 1000, 2);
        return 1;  // already gone: nothing more happens
    }
};

TEST(ITPObject, TimerCanBeKilledAndSetFromOnTimeout)
{
    ReentrantTimerListener r;
    BareObject o(&r, new CThreadMutex());
    r.o = &o;
    o.setTimer(1000, 0, 1);
    o.poll();
    EXPECT_EQ(r.calls, 1);
    EXPECT_GT(r.second, 0);
    o.poll();
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(o.killTimer(r.second), 0);
}

TEST(DataRow, ReleaseToPoolClearsPartlySentFlag)
{
    DataRowPool pool([]() { return new DataRow(); });
    DataRow* row = pool.get();
    row->addRef();
    row->partlySent = 1;
    EXPECT_EQ(row->release(), 0);
    DataRow* again = pool.get();
    EXPECT_EQ(again, row);
    EXPECT_EQ(again->partlySent, 0);
    pool.put(again);
}

}  // namespace
