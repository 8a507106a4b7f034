// The fixture of the engine tests: the logic module against the simulated CMS in one process,
// driven through the driver library; every message the module reports is kept.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "logic/cms/cmscommmdl.h"
#include "logic/login/loginsequence.h"
#include "logic/test/collectedmessages.h"
#include "logic/test/logicundertest.h"
#include "model/datastore/datacenter.h"
#include "tools/simplatform/simcms.h"
#include "tools/simplatform/simplayback.h"

inline constexpr int32_t kWaitMs = 10000;
inline const char* const kPassword = "engine-pw";

class CmsEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimCmsConfig config;
        config.password = kPassword;
        config.groups = 2;
        config.shape = shape_;
        sim_ = std::make_unique<CSimCms>(config);
        if (recordings_ != nullptr)
            sim_->SetRecordings(recordings_);
        ASSERT_EQ(sim_->Start(), 0);
        StartSimThread();
        driver_ =
            std::make_unique<LogicDriver>(&logic_, [this](const LOGIC_MESSAGE& msg) { answers_.AddMessage(msg); });
        logic_.Start();
        store_ = logic_.GetDataCenter();
    }

    void TearDown() override
    {
        logic_.Stop();
        driver_.reset();
        stopSim_.store(true);
        simThread_.join();
        CCMSCommMdl::SetAnswerTimeoutMs(0);
    }

    void StartSimThread()
    {
        stopSim_.store(false);
        simThread_ = std::thread([this] {
            while (!stopSim_.load()) {
                sim_->Poll(5);
            }
        });
    }

    // A control line to the simulated CMS, between two of its polls.
    void Control(const std::string& line)
    {
        stopSim_.store(true);
        simThread_.join();
        EXPECT_TRUE(sim_->Control(line)) << line;
        StartSimThread();
    }

    // Posts a UI command and waits for its answer (result -1 when none came).
    LOGIC_MESSAGE Ask(const LOGIC_COMMAND& command)
    {
        LOGIC_MESSAGE found;
        std::memset(&found, 0, sizeof(found));
        found.result = -1;
        driver_->Ask(command, kWaitMs, &found);
        return found;
    }

    static LOGIC_COMMAND Command(int32_t id)
    {
        LOGIC_COMMAND c;
        std::memset(&c, 0, sizeof(c));
        c.id = id;
        return c;
    }
    // A command of code id carrying a record's fields.
    template <class Record>
    requires requires(const Record& record, LOGIC_COMMAND& c) { record.Write(c); }
    static LOGIC_COMMAND Command(int32_t id, const Record& record)
    {
        LOGIC_COMMAND c = Command(id);
        record.Write(c);
        return c;
    }

    // The client's whole login sequence, then the rebuild the client's shell does.
    void LogIn()
    {
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = sim_->Port();
        settings.user = "admin";
        settings.password = kPassword;
        settings.stepTimeoutMs = kWaitMs;
        const LoginOutcome outcome = RunLoginSequence(*driver_, settings, &documents_);
        ASSERT_TRUE(outcome.Succeeded()) << LoginFailureText(outcome);
        ASSERT_EQ(outcome.groups, 2);
        ASSERT_EQ(store_->RebuildOrganizationIndex(), 0);
    }

    // The answers with this id received so far.
    std::vector<LOGIC_MESSAGE> AnswersOf(int32_t id) const { return answers_.OfKind(LK_RESPONSE, id); }

    // Every message the module reported, in arrival order.
    CollectedMessages answers_;
    // The recordings the server lists; a fixture sets them before SetUp (none: the server has no store).
    std::shared_ptr<CSimRecordings> recordings_;
    // The organisation of each group; a fixture sets it before SetUp.
    OrgShape shape_;
    std::unique_ptr<CSimCms> sim_;
    std::thread simThread_;
    std::atomic<bool> stopSim_{false};
    LogicUnderTest logic_{0};
    std::unique_ptr<LogicDriver> driver_;
    LoginDocuments documents_;
    CDataCenter* store_ = nullptr;
};
