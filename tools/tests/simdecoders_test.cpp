/*
 * Drives the simulated decoders with TV-wall scheme texts and control lines, then reads back what
 * they keep. TaskText builds the text a request carries, Control applies it, and StateOf and
 * StateLines show the result per output. In the first test each request works on the state the
 * earlier ones left, so its steps cannot be reordered. The fault test has its own decoders and
 * needs no scheme.
 */
#include "tools/simplatform/simdecoders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/documents/tvwalltask.h"
#include "model/documents/xmltvwallschemeparser.h"

namespace {

// A TV-wall scheme text with one task: window i on (decoder, output, split) and cameras per sub-TV.
struct WindowSpec {
    std::string decoder;
    int32_t output;
    int32_t split;
    // The outer index is the zero-based sub-TV. The list may be shorter than split, which leaves
    // the remaining sub-TVs empty, but must not be longer, as only split sub-TVs are created.
    std::vector<std::vector<std::string>> subTvs;
};

std::string TaskText(const std::vector<WindowSpec>& windows)
{
    XMLTVWallSchemeParser scheme;
    TVWallTask* task = scheme.AddTask("", static_cast<int32_t>(windows.size()), 1);
    for (size_t i = 0; i < windows.size(); ++i) {
        TVWallWindow* window = task->GetWindow(static_cast<int32_t>(i));
        window->SetDecoder(windows[i].decoder.c_str(), windows[i].output, windows[i].split, 0);
        window->CreateSubTvs(windows[i].split);
        for (size_t s = 0; s < windows[i].subTvs.size(); ++s) {
            for (const std::string& camera : windows[i].subTvs[s])
                window->GetSubTv(static_cast<int32_t>(s))->AddItem(camera.c_str(), "dev", 0, 1, 10, -1, 0);
        }
    }
    // ToString fills a buffer of fixed size and reports the length, so the text is cut to it
    // afterwards to drop the zero padding. The check is an EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    std::string text(65536, '\0');
    int length = 0;
    EXPECT_EQ(scheme.ToString(text.data(), static_cast<int>(text.size()), &length), 0);
    text.resize(static_cast<size_t>(length));
    return text;
}

TEST(SimDecoders, KeepEachOutputsSplitAndListsFromEveryRequestType)
{
    CSimDecoders decoders;
    // Type 0: only this decoder's windows are taken.
    decoders.Control("dec1", 0, -1, -1, 0,
                     TaskText({{"dec1", 2, 4, {{"ch1"}, {}, {"ch2", "ch3"}}}, {"dec2", 0, 1, {{"ch9"}}}}));
    auto state = decoders.StateOf("dec1");
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[2].split, 4);
    // Windows are keyed from 1: the third list in the text, sub-TV index 2, is found under 3.
    EXPECT_EQ(state[2].windows[3], (std::vector<std::string>{"ch2", "ch3"}));
    EXPECT_TRUE(decoders.StateOf("dec2").empty());

    // Type 1: one sub-TV's list, the output from the text's window.
    decoders.Control("dec1", 1, 0, 1, 0, TaskText({{"dec1", 2, 4, {{}, {"ch4", "ch5"}}}}));
    EXPECT_EQ(decoders.StateOf("dec1")[2].windows[2], (std::vector<std::string>{"ch4", "ch5"}));
    // Type 2 of one window, then type 3 dropping windows beyond the split, then type 2 of all.
    decoders.Control("dec1", 2, 2, 0, 0, "");
    // Sub-TV 0 was cleared, which is key 1; count looks it up without inserting an entry as
    // operator[] would.
    EXPECT_EQ(decoders.StateOf("dec1")[2].windows.count(1), 0u);
    decoders.Control("dec1", 3, 2, 0, 1, "");
    EXPECT_EQ(decoders.StateOf("dec1")[2].split, 1);
    // Keys 2 and 3 still held cameras before the split went from 4 to 1, so both had to go.
    EXPECT_TRUE(decoders.StateOf("dec1")[2].windows.empty());
    decoders.Control("dec1", 0, -1, -1, 0, TaskText({{"dec1", 2, 4, {{"ch1"}}}}));
    decoders.Control("dec1", 2, 2, -1, 0, "");
    EXPECT_TRUE(decoders.StateOf("dec1")[2].windows.empty());
    // Outputs out of range and unreadable tasks change nothing.
    decoders.Control("dec1", 3, 99, 0, 4, "");
    decoders.Control("dec1", 0, -1, -1, 0, "<not");
    EXPECT_EQ(decoders.StateOf("dec1").size(), 1u);
    // The split of 4 comes from the last type 0 request: clearing all windows empties the lists
    // but keeps the output and its split.
    EXPECT_EQ(decoders.StateLines("dec1"), (std::vector<std::string>{"dec1 state out 2 split 4", "dec1 state end"}));
}

TEST(SimDecoders, FaultLines)
{
    CSimDecoders decoders;
    int32_t code = 0;
    EXPECT_TRUE(decoders.ControlLine("decoder-fault dec1 refuse 500"));
    EXPECT_EQ(decoders.FaultOf("dec1", &code), CSimDecoders::Fault::kRefuse);
    EXPECT_EQ(code, 500);
    EXPECT_TRUE(decoders.ControlLine("decoder-fault dec1 silent"));
    EXPECT_EQ(decoders.FaultOf("dec1", &code), CSimDecoders::Fault::kSilent);
    EXPECT_TRUE(decoders.ControlLine("decoder-fault dec2 offline"));
    EXPECT_TRUE(decoders.Offline("dec2"));
    EXPECT_TRUE(decoders.ControlLine("decoder-fault dec1 none"));
    EXPECT_EQ(decoders.FaultOf("dec1", &code), CSimDecoders::Fault::kNone);
    EXPECT_TRUE(decoders.ControlLine("decoder-state dec1"));
    // In turn: no code, a negative code, an unknown fault, no decoder, an unknown command.
    for (const char* bad : {"decoder-fault dec1 refuse", "decoder-fault dec1 refuse -3", "decoder-fault dec1 odd",
                            "decoder-state", "other dec1"})
        EXPECT_FALSE(decoders.ControlLine(bad)) << bad;
}

}  // namespace
