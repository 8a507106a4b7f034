// The synchronous driver over a stand-in module: an answer is taken only by the request it answers.
#include "logic/login/logicdriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A module that keeps the callback and the posted commands; the test answers through the callback.
struct StandInModule {
    LogicCallback callback = nullptr;
    int32_t value = 0;
    std::vector<LOGIC_COMMAND> posted;
    std::function<void(const LOGIC_COMMAND&)> onPost;

    LogicDriver::Module Module()
    {
        return {[this](LogicCallback c, int32_t v) {
                    callback = c;
                    value = v;
                    return 0;
                },
                [this](const LOGIC_COMMAND& command) {
                    posted.push_back(command);
                    if (onPost)
                        onPost(command);
                    return 0;
                },
                [] { return static_cast<CDataCenter*>(nullptr); }};
    }
    void Answer(const LOGIC_COMMAND& command, int32_t result)
    {
        LOGIC_MESSAGE answer;
        std::memset(&answer, 0, sizeof(answer));
        answer.id = command.id;
        answer.seq = command.seq;
        answer.kind = LK_RESPONSE;
        answer.result = result;
        if (callback != nullptr)
            callback(0, &answer, value);
    }
};

LOGIC_COMMAND Login()
{
    LOGIC_COMMAND command;
    std::memset(&command, 0, sizeof(command));
    command.id = LOT_Cms_Login;
    return command;
}

// A login attempt after one that went unanswered is made with a new driver; the first attempt's
// request is answered late, as lost, when the new attempt drops the old connection. The new driver
// waits for its own answer, not the late one of the same operation.
TEST(LogicDriver, ANewDriverTakesOnlyTheAnswerToItsOwnRequest)
{
    StandInModule module;
    LOGIC_COMMAND first{};
    {
        LogicDriver driver(module.Module(), {});
        LOGIC_MESSAGE answer{};
        EXPECT_FALSE(driver.Ask(Login(), 1, &answer));  // never answered
        ASSERT_EQ(module.posted.size(), 1u);
        first = module.posted[0];
    }
    LogicDriver driver(module.Module(), {});
    module.onPost = [&](const LOGIC_COMMAND& second) {
        module.Answer(first, LR_CONNECTION_LOST);
        module.Answer(second, LR_OK);
    };
    LOGIC_MESSAGE answer{};
    answer.result = -1;
    ASSERT_TRUE(driver.Ask(Login(), 10000, &answer));
    EXPECT_EQ(answer.result, LR_OK);
    EXPECT_NE(module.posted[1].seq, first.seq);
}

}  // namespace
