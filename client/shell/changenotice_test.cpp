// The change notice: listeners hear each change in the order they came, a listening that goes or
// stops hears nothing more (even when it stops in the middle of a notice), and a listening may
// outlive its notice.
#include "client/shell/changenotice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(ChangeNotice, ListenersHearInOrderUntilTheirListeningGoes)
{
    CChangeNotice<std::string> notice;
    std::vector<std::string> heard;
    auto first = notice.Listen([&](const std::string& v) { heard.push_back("1:" + v); });
    {
        auto second = notice.Listen([&](const std::string& v) { heard.push_back("2:" + v); });
        notice.Notify("a");
    }
    notice.Notify("b");
    EXPECT_EQ(heard, (std::vector<std::string>{"1:a", "2:a", "1:b"}));
    EXPECT_EQ(notice.ListenerCount(), 1u);

    CChangeNotice<std::string>::Listening moved = std::move(first);
    notice.Notify("c");
    moved = CChangeNotice<std::string>::Listening();
    notice.Notify("d");
    EXPECT_EQ(heard.back(), "1:c");
    EXPECT_EQ(notice.ListenerCount(), 0u);
}

TEST(ChangeNotice, AListenerStoppedDuringANoticeHearsNothingMoreAndANewOneWaitsForTheNext)
{
    CChangeNotice<int> notice;
    std::vector<int> heard;
    CChangeNotice<int>::Listening second;
    CChangeNotice<int>::Listening late;
    bool started = false;
    auto first = notice.Listen([&](const int& v) {
        heard.push_back(v);
        second.Stop();
        if (started)
            return;
        started = true;
        late = notice.Listen([&](const int& w) { heard.push_back(100 + w); });
    });
    second = notice.Listen([&](const int& v) { heard.push_back(-v); });
    notice.Notify(1);
    notice.Notify(2);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 102}));
}

TEST(ChangeNotice, AListeningMayOutliveItsNotice)
{
    auto notice = std::make_unique<CChangeNotice<int>>();
    int heard = 0;
    auto listening = notice->Listen([&](const int& v) { heard = v; });
    notice->Notify(7);
    notice.reset();
    listening.Stop();
    EXPECT_EQ(heard, 7);
}

}  // namespace
