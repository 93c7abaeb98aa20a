#include "promote/server_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const ServerList &list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.emplace_back(list.Name(i));
    return names;
}

TEST(ServerListTest, EmptyListHasNoCurrentServer) {
    ServerList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Current(), -1);
    EXPECT_EQ(list.Next(-1), -1);
    EXPECT_EQ(list.Remove(0), 0);
    list.Failure(0);  // nothing to count
    EXPECT_EQ(list.Current(), -1);
}

TEST(ServerListTest, AddKeepsOrderAndStartsClean) {
    ServerList list("alpha");
    list.Add("beta");
    list.Add("gamma");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.Flag(i), 0);
        EXPECT_EQ(list.Failures(i), 0);
    }
    EXPECT_EQ(list.Current(), 0);
    list.SetFlag(1, 1);
    EXPECT_EQ(list.Flag(1), 1);
}

// One step of a scripted walk: the operation, its argument, its result (for Next and Remove),
// and the list's current index and server names afterwards.
struct Step {
    enum Op { kNext, kFailure, kRemove } op;
    int arg;
    int result;
    int current;
    std::vector<std::string> names;
};

void RunSteps(ServerList &list, const std::vector<Step> &steps) {
    int n = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        switch (s.op) {
            case Step::kNext:
                EXPECT_EQ(list.Next(s.arg), s.result);
                break;
            case Step::kFailure:
                list.Failure(s.arg);
                break;
            case Step::kRemove:
                EXPECT_EQ(list.Remove(s.arg), s.result);
                break;
        }
        EXPECT_EQ(list.Current(), s.current);
        EXPECT_EQ(Names(list), s.names);
    }
}

TEST(ServerListTest, NextWalksToTheEndAndWrapsToTheFirst) {
    ServerList list("a");
    list.Add("b");
    list.Add("c");
    const std::vector<std::string> abc{"a", "b", "c"};
    RunSteps(list, {
                       {Step::kNext, 0, 1, 1, abc},
                       {Step::kNext, 1, 2, 2, abc},
                       {Step::kNext, 2, -1, 0, abc},
                       {Step::kNext, 0, 1, 1, abc},
                   });
}

TEST(ServerListTest, CurrentServerLeavesAtItsFourthFailure) {
    ServerList list("a");
    list.Add("b");
    list.Add("c");
    const std::vector<std::string> abc{"a", "b", "c"};
    const std::vector<std::string> ac{"a", "c"};
    testing::internal::CaptureStderr();
    RunSteps(list, {
                       {Step::kNext, 0, 1, 1, abc},
                       // A failure of a server that is not current is counted only.
                       {Step::kFailure, 0, 0, 1, abc},
                       {Step::kFailure, 0, 0, 1, abc},
                       {Step::kFailure, 0, 0, 1, abc},
                       {Step::kFailure, 0, 0, 1, abc},
                       {Step::kFailure, 1, 0, 1, abc},
                       {Step::kFailure, 1, 0, 1, abc},
                       {Step::kFailure, 1, 0, 1, abc},
                       // Fourth failure of the current server: it leaves; index 1 is now "c".
                       {Step::kFailure, 1, 0, 1, ac},
                       // The caller moves on from 1, so "c" is skipped for this entry.
                       {Step::kNext, 1, -1, 0, ac},
                   });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "b is no longer a good server.... We will remove it from the list!\n");
    EXPECT_EQ(list.Failures(0), 4);
    EXPECT_EQ(list.Failures(1), 0);
}

TEST(ServerListTest, LastServerIsNeverRemoved) {
    ServerList list("only");
    for (int i = 0; i < 6; ++i)
        list.Failure(0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Failures(0), 6);
    EXPECT_EQ(list.Current(), 0);
    EXPECT_EQ(list.Remove(0), 0);
}

TEST(ServerListTest, RemovingTheLastPositionKeepsCurrentValid) {
    // When the current server is the last one and leaves, the current index must still name a
    // server for the next entry.
    ServerList list("a");
    list.Add("b");
    EXPECT_EQ(list.Next(0), 1);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i)
        list.Failure(1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Names(list), std::vector<std::string>{"a"});
    ASSERT_EQ(list.Current(), 0);
    EXPECT_STREQ(list.Name(list.Current()), "a");
}

TEST(ServerListTest, RemoveMovesLaterServersDown) {
    ServerList list("a");
    list.Add("b");
    list.Add("c");
    list.SetFlag(2, 1);
    list.Failure(2);
    EXPECT_EQ(list.Remove(1), 1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(list.Flag(1), 1);
    EXPECT_EQ(list.Failures(1), 1);
    EXPECT_EQ(list.Next(1), -1);
}

}  // namespace
