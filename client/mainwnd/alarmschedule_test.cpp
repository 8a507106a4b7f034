// The time-of-day alarm schedule over a data store: the period's scheme comes into force with its
// documents, a scheme with a missing part waits and asks for it on every tick, the end of the
// period drops the scheme once, and the lower period wins where two overlap.
#include "client/mainwnd/alarmschedule.h"

#include <gtest/gtest.h>

#include "client/shell/alarmschemeinforce.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmlinktvwallparser.h"

namespace {

// Two schemes whose periods overlap, 8:00 to 18:00 for Day and 12:00 to 23:59 for Night. The
// callbacks only append to info_ and fetched_, so a test can count how often a tick announces a
// scheme or asks for a part.
class AlarmScheduleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The periods name their schemes by id, so both schemes are added before the periods are
        // filled in.
        store_.WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& d) {
            day_ = d.scheme.AddScheme("Day")->id;
            night_ = d.scheme.AddScheme("Night")->id;
            *d.scheme.GetPeriod(0) = AlarmSchemePeriod{8, 0, 18, 0, static_cast<int32_t>(day_)};
            *d.scheme.GetPeriod(1) = AlarmSchemePeriod{12, 0, 23, 59, static_cast<int32_t>(night_)};
        });
        services_.store = &store_;
        services_.schemeInForce = &active_;
        services_.addInfoText = [this](const std::string& t) { info_.push_back(t); };
        services_.fetchPart = [this](uint32_t id, int part) { fetched_.emplace_back(id, part); };
    }
    // Gives a scheme its three documents; without withLink the link document, part 3 of a fetch
    // request, stays missing.
    void StoreAll(uint32_t id, bool withLink = true)
    {
        const auto scheme = static_cast<int32_t>(id);
        store_.SetSchemeAlarmGlobal(scheme, new XMLAlarmGlobalParser);
        store_.SetSchemeAlarmEnable(scheme, new XMLAlarmEnableParser);
        if (withLink)
            store_.SetSchemeAlarmLink(scheme, new XMLAlarmLinkParser);
    }

    CDataCenter store_;
    uint32_t day_ = 0, night_ = 0;
    CAlarmSchemeInForce active_;
    AlarmScheduleServices services_;
    std::vector<std::string> info_;
    std::vector<std::pair<uint32_t, int>> fetched_;
};

// At 9:00 only the Day period holds the time. Its global and enable documents are there, so each
// tick asks for part 3 alone, and the result stays 0 while the scheme waits.
TEST_F(AlarmScheduleTest, ASchemeWithAMissingPartWaitsAndAsksAgainOnEveryTick)
{
    StoreAll(day_, false);
    EXPECT_EQ(SelectAlarmSchemeByTime(9 * 60, services_), 0);
    EXPECT_EQ(SelectAlarmSchemeByTime(9 * 60 + 1, services_), 0);
    const std::vector<std::pair<uint32_t, int>> twice{{day_, 3}, {day_, 3}};
    EXPECT_EQ(fetched_, twice);
    EXPECT_TRUE(info_.empty());

    // Storing the last part changes nothing by itself; the next call finds the scheme complete and
    // brings it into force.
    store_.SetSchemeAlarmLink(static_cast<int32_t>(day_), new XMLAlarmLinkParser);
    EXPECT_EQ(SelectAlarmSchemeByTime(9 * 60 + 2, services_), static_cast<int>(day_));
    EXPECT_EQ(info_, std::vector<std::string>{"Select an alarm scheme: Day"});
    EXPECT_EQ(SelectAlarmSchemeByTime(9 * 60 + 3, services_), static_cast<int>(day_));
    EXPECT_EQ(info_.size(), 1u) << "the same scheme again: nothing";
}

TEST_F(AlarmScheduleTest, PeriodsHoldTheirEndMinuteTheLowerWinsAndTheEndDropsTheSchemeOnce)
{
    StoreAll(day_);
    StoreAll(night_);
    // 18:00 is minute 1080, the last minute of period 0 and also inside period 1.
    EXPECT_EQ(SelectAlarmSchemeByTime(18 * 60, services_), static_cast<int>(day_)) << "18:00 is inside; period 0 wins";
    // Only the day period: at 18:01 nothing holds the time.
    store_.WithAlarmDocuments([](const CDataCenter::AlarmDocuments& d) { *d.scheme.GetPeriod(1) = {}; });
    EXPECT_EQ(SelectAlarmSchemeByTime(18 * 60 + 1, services_), 0);
    // The call for 18:01 has already dropped Day, so this one finds nothing in force and adds no
    // second message.
    EXPECT_EQ(SelectAlarmSchemeByTime(18 * 60 + 2, services_), 0);
    const std::vector<std::string> want{"Select an alarm scheme: Day", "No alarm scheme to use currently!"};
    EXPECT_EQ(info_, want);
    EXPECT_EQ(SelectAlarmSchemeByTime(-1, services_), 0) << "a failed clock matches nothing";
    // The minute depends on the time zone of the machine, so the test only rules out the failure
    // value -1.
    EXPECT_GE(LocalMinutesOfDay(0), 0);
}

TEST_F(AlarmScheduleTest, WhoListensHearsEachChangeOnceWithTheSchemesDocumentsInForce)
{
    StoreAll(day_);
    // The value 45 marks Day's own document and is set before the selection, which copies the
    // documents.
    store_.GetSchemeAlarmGlobal(static_cast<int32_t>(day_))->alarmStay = 45;
    std::vector<std::pair<int, int>> heard;  // id, the AlarmStay in force then
    // The listener reads the documents in force during the notice, so it hears 45 only if they are
    // copied before the listeners are told.
    CChangeNotice<int>::Listening listening = active_.Listen([&](const int& id) {
        int stay = -1;
        store_.WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& d) { stay = d.global.alarmStay; });
        heard.emplace_back(id, stay);
    });
    SelectAlarmSchemeByTime(9 * 60, services_);
    SelectAlarmSchemeByTime(9 * 60 + 1, services_);
    SelectAlarmSchemeByTime(30, services_);  // no period holds 0:30
    SelectAlarmSchemeByTime(31, services_);
    // Four ticks make two changes: 9:00 brings Day in and 0:30 drops it. The second pair shows id
    // 0 with alarmStay back at 0, not still 45.
    const std::vector<std::pair<int, int>> want{{static_cast<int>(day_), 45}, {0, 0}};
    EXPECT_EQ(heard, want);
    listening.Stop();
    // This selection is a real change, from none to Day, so a listener still attached would hear
    // it.
    SelectAlarmSchemeByTime(9 * 60, services_);
    EXPECT_EQ(heard.size(), 2u) << "no notice after the listening stopped";
}

TEST(TvWallLinkSchedule, TheFirstPeriodHoldingTheTimeIsInForceAndNoneOutside)
{
    XMLAlarmLinkTvWallParser links;
    LinkPeriod* morning = links.periods.AddPeriod(1);
    morning->beginHour = 6;
    morning->endHour = 12;
    LinkPeriod* day = links.periods.AddPeriod(2);
    day->beginHour = 8;
    day->endHour = 20;
    // 12:00 ends the first period and lies inside the second, so document order decides; one
    // minute later only the second holds the time.
    EXPECT_EQ(SelectTvWallLinkByTime(12 * 60, links), morning);
    EXPECT_EQ(ActiveTvWallLink(), morning);
    EXPECT_EQ(SelectTvWallLinkByTime(12 * 60 + 1, links), day);
    EXPECT_EQ(SelectTvWallLinkByTime(21 * 60, links), nullptr);
    EXPECT_EQ(ActiveTvWallLink(), nullptr);
}

}  // namespace
