/*
 * Drives Promote end to end against a SQLite catalogue, a configuration tree and small promotion
 * programs that log every run to standins_.Calls(). Each test builds the world with MakeWorld (or
 * MakeSource), adds catalogue rows, lists files with BuildDBList and only then calls PromoteFiles,
 * CleanUp or a meta-promotion method, since those walk the list just built. Checks cover which
 * files are listed and in what order, the exact arguments each program run receives, the progress
 * text on standard output or the status window, the per-server failure counts and the fall-back to
 * the next server, the mirror hook, and what clean-up removes. SetStatusWindow(0) is used wherever
 * progress should go to standard output instead of a window connection.
 */
#include "promote/promote.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "child_output.h"
#include "promote/promote_mirror.h"
#include "promote/promote_testing.h"
#include "promote_standins.h"
#include "test_env.h"

namespace {

using pallasite::testing::ClosedLoopbackPort;
using pallasite::testing::ConfigFixture;
using pallasite::testing::LoopbackListener;
using pallasite::testing::MetaPromoteBehaviour;
using pallasite::testing::PathExists;
using pallasite::testing::PromoteSourceTest;
using pallasite::testing::RunInChild;
using pallasite::testing::WriteFile;
using Args = std::vector<std::string>;

// Milliseconds in an hour: catalogue times are (year, day, millisecond of day), so 8 * kHour =
// 28800000 is 08:00, and the test at SetEndTime's hour form checks that hour 23 becomes 23 *
// kHour.
constexpr int kHour = 3600000;

// A catalogued source P/M/E/I/ABC over a SQLite catalogue, with stand-in promotion programs,
// for the range 2001/005 00:00 to 23:00. Its catalogue rows (added by the tests):
//   v_entries  2001/001 00:00 - 2002/001         file ABC20010010000I
//   hd_entries 2001/005 00:00 - 08:00 (row 1)    files ABC20010050000H/D
//              2001/005 08:00 - 16:00 (row 2)    files ABC20010050800H/D
//              2001/005 16:00 - 2001/006 (row 3) files ABC20010051600H/D
//
// The status window of every test is private (see PrivateStatusWindowTest).
class PromoteTest : public PromoteSourceTest {
  protected:
    // The source with both stand-ins; servers and configure as for MakeSource.
    void MakeWorld(std::vector<std::string> servers = {"srv1"},
                   std::function<void(ConfigFixture &)> configure = nullptr,
                   bool postTimePath = true) {
        // The caller's configure runs after the MetaPromote item is added, so a test can override
        // that item (as the empty-program test does at the "P" level).
        MakeSource(
            std::move(servers),
            [this, configure](ConfigFixture &cfg) {
                // The missing-program test clears this flag so the configuration carries no
                // MetaPromote item at all.
                if (declareMetaPromote_)
                    cfg.AddItem("MetaPromote", {files_.file("meta-promote.sh")});
                if (configure)
                    configure(cfg);
            },
            postTimePath);
        // Must follow MakeSource: the meta program is given the catalogue path, which exists only
        // once source_ is built. The default runs no SQL and fails on no server.
        WriteMeta();
    }
    // The meta-promotion stand-in, running sql on the catalogue, failing for the servers given.
    void WriteMeta(std::string sql = "", std::set<std::string> failServers = {}) {
        MetaPromoteBehaviour b;
        b.sql = std::move(sql);
        b.failServers = std::move(failServers);
        // Pointing the program at the same catalogue Promote reads is what lets its SQL add rows
        // that a retried listing then finds.
        b.catalogue = source_->catalogue().path();
        // Tests call WriteMeta again mid-test to give the program a new behaviour, e.g. failing on
        // the only server.
        standins_.WriteMetaPromote(b);
    }
    // The four rows of the class comment: one VIDF row for the year, and three header/data rows
    // splitting day 5 at 8 * kHour and 16 * kHour.
    void AddStandardRows() {
        source_->AddV({2001, 1, 0}, {2002, 1, 0});
        source_->AddHd({2001, 5, 0}, {2001, 5, 8 * kHour});
        source_->AddHd({2001, 5, 8 * kHour}, {2001, 5, 16 * kHour});
        source_->AddHd({2001, 5, 16 * kHour}, {2001, 6, 0});
    }
    // Rows 1 and 2, and a promotion (progress on standard output) that lists their four header
    // and data files as missing.
    std::unique_ptr<Promote> ListRowsOneAndTwo() {
        // No VIDF row here, so a type mask of 6 over two rows yields 2 rows x (header + data) = 4
        // entries.
        source_->AddHd({2001, 5, 0}, {2001, 5, 8 * kHour});
        source_->AddHd({2001, 5, 8 * kHour}, {2001, 5, 16 * kHour});
        auto promote = NewPromote();
        // Window 0 sends the progress lines to standard output, which callers capture.
        promote->SetStatusWindow(0);
        EXPECT_EQ(promote->BuildDBList(6, 1, 1000), 4);
        return promote;
    }
    // Every promotion built here covers 2001/005 00:00 to 23:00 for the fixture source; name and
    // option are passed on to each data program run as its last two arguments.
    std::unique_ptr<Promote> NewPromote(const char *name = "Pallasite test", int option = 1) {
        auto promote = std::make_unique<Promote>(name, option);
        promote->SetStartTime(2001, 5, 0);
        promote->SetEndTime(2001, 5, 23 * kHour);
        promote->AddSource(source_->key());
        return promote;
    }

    // Entry paths in list order, so whole lists can be compared at once.
    std::vector<std::string> Paths(const Promote &promote) const {
        std::vector<std::string> paths;
        for (unsigned i = 0; i < promote.EntryCount(); ++i)
            paths.emplace_back(promote.GetEntry(i)->Path());
        return paths;
    }
    // Without it, MakeWorld declares no "MetaPromote" item.
    bool declareMetaPromote_ = true;

    // Servers named in the data-promotion calls, in order.
    std::vector<std::string> DataServers() const {
        // Each logged run starts with "data" or "meta" followed by the server name; only data runs
        // are kept.
        std::vector<std::string> servers;
        for (const Args &call : standins_.Calls())
            if (call.size() > 1 && call[0] == "data")
                servers.push_back(call[1]);
        return servers;
    }
};

// Filter 1 lists only off-line files.
TEST_F(PromoteTest, ListsExactlyTheMissingFilesPidfFirstAndPairs) {
    MakeWorld();
    AddStandardRows();
    for (const char *on : {"ABC20010050000H", "ABC20010050000D", "ABC20010051600H"})
        WriteFile(DataFile(on), "on line");
    auto promote = NewPromote();
    // 5 = PIDF + VIDF + the 3 of the 6 header/data files not written above (0800H, 0800D, 1600D).
    EXPECT_EQ(promote->BuildDBList(15, 1, 1000), 5);
    EXPECT_EQ(promote->ListStatus(), kListOk);
    // Order is PIDF, VIDF, then rows by start time; the 16:00 row contributes only its data file
    // because its header is on line.
    EXPECT_EQ(Paths(*promote),
              (std::vector<std::string>{PidfFile(), DataFile("ABC20010010000I"),
                                        DataFile("ABC20010050800H"), DataFile("ABC20010050800D"),
                                        DataFile("ABC20010051600D")}));
    const int types[] = {kEntryPidf, kEntryVidf, kEntryHeader, kEntryData, kEntryData};
    for (unsigned i = 0; i < promote->EntryCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(promote->GetEntry(i)->Type(), types[i]);
        EXPECT_EQ(promote->GetEntry(i)->State(), kEntryOffLine);
        // Only one source was added, so every entry belongs to source index 0.
        EXPECT_EQ(promote->EntrySource(i), 0);
    }
    // Filter 2 lists everything; header and data of a row follow each other, header first.
    auto all = NewPromote();
    // 8 = PIDF + VIDF + all six header/data files, whether on line or not.
    EXPECT_EQ(all->BuildDBList(15, 2, 1000), 8);
    EXPECT_EQ(Paths(*all)[2], DataFile("ABC20010050000H"));
    EXPECT_EQ(Paths(*all)[3], DataFile("ABC20010050000D"));
    // Filter 0 lists only what is on line; type 2 alone lists only header files.
    auto online = NewPromote();
    // Only the two header files written on line above match header-only with filter 0.
    EXPECT_EQ(online->BuildDBList(kEntryHeader, 0, 1000), 2);
    EXPECT_EQ(Paths(*online),
              (std::vector<std::string>{DataFile("ABC20010050000H"), DataFile("ABC20010051600H")}));
    // Rows exist for the range, so no meta-promotion is triggered either.
    EXPECT_TRUE(standins_.Calls().empty()) << "listing runs no program";
}

TEST_F(PromoteTest, PromotesWithTheExactArgumentsAndCleansUpWhatItFetched) {
    MakeWorld();
    AddStandardRows();
    for (const char *on : {"ABC20010050000H", "ABC20010050000D", "ABC20010051600H"})
        WriteFile(DataFile(on), "on line");
    auto promote = NewPromote("Pallasite test", 1);
    promote->SetStatusWindow(0);
    ASSERT_EQ(promote->BuildDBList(15, 1, 1000), 5);
    // Capturing keeps the "Promoting ..." lines out of the test output; their text is checked
    // elsewhere.
    testing::internal::CaptureStdout();
    // 1 means every listed entry ended up on line.
    EXPECT_EQ(promote->PromoteFiles(), 1);
    testing::internal::GetCapturedStdout();

    // Argument layout of a data run: program kind, server, type letter, the five hierarchy names,
    // start year, day and msec, "0", a flag, "xxx", caller name and option.
    const auto base = [](const char *type, const char *year, const char *day, const char *msec,
                         const char *flag) {
        return Args{
            "data", "srv1",           type, "P", "M", "E", "I", "ABC", year, day, msec, "0", flag,
            "xxx",  "Pallasite test", "1"};
    };
    // Traced per entry: PIDF gets zero times and flag 0; VIDF starts 2001/001 msec 0 with flag 4;
    // the 08:00 header and data start at 28800000 (8 * kHour) and the 16:00 data file at 57600000
    // (16 * kHour), all with flag 2.
    EXPECT_EQ(standins_.Calls(),
              (std::vector<Args>{base("P", "0", "0", "0", "0"), base("V", "2001", "1", "0", "4"),
                                 base("H", "2001", "5", "28800000", "2"),
                                 base("D", "2001", "5", "28800000", "2"),
                                 base("D", "2001", "5", "57600000", "2")}));
    // The data program creates the file it fetches, so each listed path now exists.
    for (const std::string &path : Paths(*promote))
        EXPECT_TRUE(PathExists(path)) << path;

    // Clean-up removes what was fetched and leaves the files that were on line before.
    EXPECT_EQ(promote->CleanUp(0), 1);
    for (const std::string &path : Paths(*promote))
        EXPECT_FALSE(PathExists(path)) << path;
    for (const char *on : {"ABC20010050000H", "ABC20010050000D", "ABC20010051600H"})
        EXPECT_TRUE(PathExists(DataFile(on))) << on;
}

TEST_F(PromoteTest, TextVidfEntriesComeFirstAndSatisfyTheBinaryEntry) {
    MakeWorld();
    source_->AddV({2001, 1, 0}, {2002, 1, 0});
    // Option 0 here, so the run's last argument is "0".
    Promote promote("t", 0);
    // The second form of the range: hour, minute, second and millisecond.
    promote.SetStartTime(2001, 5, 0, 0, 0, 0);
    // Hour 23 with zero minutes, seconds and milliseconds gives 23 * 3600000 = 82800000 msec.
    promote.SetEndTime(2001, 5, 23, 0, 0, 0);
    EXPECT_EQ(promote.EndTime().Msec(), 23u * kHour);
    promote.AddSource(source_->key());
    promote.SetStatusWindow(0);
    // The one VIDF row yields two entries under this mask: the text form first, then the binary
    // form.
    ASSERT_EQ(promote.BuildDBList(kEntryVidfText | kEntryVidf, 1, 1000), 2);
    EXPECT_EQ(Paths(promote), (std::vector<std::string>{DataFile("ABC20010010000V.v3"),
                                                        DataFile("ABC20010010000I")}));
    EXPECT_EQ(promote.GetEntry(0)->Type(), kEntryVidfText);
    EXPECT_EQ(promote.GetEntry(0)->SecondFlag(), '2');
    testing::internal::CaptureStdout();
    EXPECT_EQ(promote.PromoteFiles(), 1);
    testing::internal::GetCapturedStdout();
    // The text form fetched for the first entry is taken for the binary entry: one run only.
    EXPECT_EQ(standins_.Calls(),
              (std::vector<Args>{{"data", "srv1", "V.v3", "P", "M", "E", "I", "ABC", "2001", "1",
                                  "0", "0", "2", "xxx", "t", "0"}}));
    // After promotion the binary entry's path is the text file that was fetched.
    EXPECT_EQ(Paths(promote)[1], DataFile("ABC20010010000V.v3"));
}

TEST_F(PromoteTest, OptionFlagZeroAndUnnamedCallerReachTheProgram) {
    MakeWorld();
    source_->AddHd({2001, 5, 0}, {2001, 5, 8 * kHour});
    // A null caller name is allowed.
    auto promote = std::make_unique<Promote>(nullptr, 0);
    promote->SetStartTime(2001, 5, 0);
    promote->SetEndTime(2001, 5, 23 * kHour);
    promote->AddSource(source_->key());
    promote->SetStatusWindow(0);
    ASSERT_EQ(promote->BuildDBList(kEntryHeader, 1, 1000), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(promote->PromoteFiles(), 1);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(standins_.Calls().size(), 1u);
    // Argument 14 is the caller name, which a null name turns into "UNKNOWN"; argument 15 is the
    // option.
    EXPECT_EQ(standins_.Calls()[0][14], "UNKNOWN");
    EXPECT_EQ(standins_.Calls()[0][15], "0");
}

TEST_F(PromoteTest, ProgressLinesGoToStandardOutputWithoutTheWindow) {
    MakeWorld();
    source_->AddHd({2001, 5, 8 * kHour}, {2001, 5, 16 * kHour});
    // RunInChild runs the body in a child process and returns its standard output and exit status;
    // 10 and 11 tell which step failed.
    const auto out = RunInChild([&] {
        auto promote = NewPromote();
        promote->SetStatusWindow(0);
        if (promote->BuildDBList(6, 1, 1000) != 2)
            return 10;
        return promote->PromoteFiles() == 1 ? 0 : 11;
    });
    EXPECT_EQ(out.exitStatus, 0);
    // One line per entry, header then data, each naming the server being tried.
    EXPECT_EQ(out.out, "Promoting " + DataFile("ABC20010050800H") + " from srv1...\n" +
                           "Promoting " + DataFile("ABC20010050800D") + " from srv1...\n");
}

TEST_F(PromoteTest, StatusLinesArriveAtTheWindowByteForByte) {
    MakeWorld();
    source_->AddHd({2001, 5, 8 * kHour}, {2001, 5, 16 * kHour});
    LoopbackListener window;
    // Writing the listener's port into tester.NamedPipe under windowTemp_ is what makes this
    // promotion connect to it; no SetStatusWindow(0) call follows.
    WriteFile(windowTemp_.file("tester.NamedPipe"), std::to_string(window.port()) + "\n");
    std::vector<unsigned> waits;
    // The recorder replaces the real wait, so the test neither sleeps nor depends on timing;
    // exactly one wait of 2 is recorded.
    PromoteSetWaitForTesting([&](unsigned s) { waits.push_back(s); });

    auto promote = NewPromote();
    ASSERT_EQ(promote->BuildDBList(6, 1, 1000), 2);
    // The first file appears before promotion: it counts as promoted without a run.
    WriteFile(DataFile("ABC20010050800H"), "arrived");
    testing::internal::CaptureStdout();
    EXPECT_EQ(promote->PromoteFiles(), 1);
    // With a window answering, nothing is printed on standard output.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the window takes the progress";
    ASSERT_TRUE(window.WaitForConnections(1));

    char pid[16];
    // The process id is right-aligned in eight columns, as in the window lines.
    std::snprintf(pid, sizeof pid, "%8ld", static_cast<long>(getpid()));
    const std::string h = DataFile("ABC20010050800H"), d = DataFile("ABC20010050800D");
    // PercentSetup announces 2 entries; each entry then sends a "List +" line marked P and a "List
    // -" line marked C, both carrying the entry index, followed by PercentDec.
    const std::string expected = std::string("PercentSetup   2\n") +  //
                                 "List + " + pid + "   0 P - " + h + " from srv1\n" + "List - " +
                                 pid + "   0 C - " + h + " from srv1\n" + "PercentDec\n" +  //
                                 "List + " + pid + "   1 P - " + d + " from srv1\n" + "List - " +
                                 pid + "   1 C - " + d + " from srv1\n" + "PercentDec\n";
    // All lines arrive over the single connection waited for above.
    EXPECT_EQ(window.Received(), std::vector<std::string>{expected});
    // The header counted as promoted without a run, leaving only the data file to fetch.
    EXPECT_EQ(standins_.Calls().size(), 1u) << "only the missing data file is fetched";
    EXPECT_EQ(waits, std::vector<unsigned>{2});
}

TEST_F(PromoteTest, UnreachableWindowPrintsNothing) {
    MakeWorld();
    source_->AddHd({2001, 5, 8 * kHour}, {2001, 5, 16 * kHour});
    // A port nothing listens on, so the connection attempt fails.
    WriteFile(windowTemp_.file("tester.NamedPipe"), std::to_string(ClosedLoopbackPort()) + "\n");
    // Waits are swallowed so the failing window costs no real time.
    PromoteSetWaitForTesting([](unsigned) {});
    const auto out = RunInChild([&] {
        auto promote = NewPromote();
        if (promote->BuildDBList(6, 1, 1000) != 2)
            return 10;
        return promote->PromoteFiles() == 1 ? 0 : 11;
    });
    EXPECT_EQ(out.exitStatus, 0);
    // Progress is neither sent nor printed when the window cannot be reached, yet both files are
    // still fetched.
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(standins_.Calls().size(), 2u);
}

TEST_F(PromoteTest, FailingServerMovesOnToTheNext) {
    MakeWorld({"bad", "good"});
    source_->AddHd({2001, 5, 8 * kHour}, {2001, 5, 16 * kHour});
    // The data program now fails when run for "bad".
    WriteData({"bad"});
    auto promote = NewPromote();
    promote->SetStatusWindow(0);
    ASSERT_EQ(promote->BuildDBList(6, 1, 1000), 2);
    testing::internal::CaptureStdout();
    EXPECT_EQ(promote->PromoteFiles(), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // The second entry starts at the server that worked.
    EXPECT_EQ(DataServers(), (std::vector<std::string>{"bad", "good", "good"}));
    EXPECT_EQ(out, "Promoting " + DataFile("ABC20010050800H") + " from bad...\n" + "Promoting " +
                       DataFile("ABC20010050800H") + " from good...\n" + "Promoting " +
                       DataFile("ABC20010050800D") + " from good...\n");
    // Servers(0) holds the servers of source 0; index 0 there is "bad", which failed once.
    EXPECT_EQ(promote->Servers(0)->Failures(0), 1);
}

TEST_F(PromoteTest, EntryFailingOnEveryServerStopsPromotion) {
    MakeWorld({"s1", "s2"});
    auto promote = ListRowsOneAndTwo();
    // The first header exists; nothing can be fetched.
    WriteFile(DataFile("ABC20010050000H"), "here");
    WriteData({"s1", "s2"});
    testing::internal::CaptureStdout();
    // The failure stops the walk: row 2's entries are never attempted, so only two data runs are
    // logged.
    EXPECT_EQ(promote->PromoteFiles(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(DataServers(), (std::vector<std::string>{"s1", "s2"}));
    // The error text names the entry and the last server tried.
    EXPECT_EQ(promote->ErrorText(),
              "Could not promote " + DataFile("ABC20010050000D") + " from s2");
    EXPECT_EQ(promote->Servers(0)->Current(), 0) << "after the last server the first is current";
    // Nothing was fetched: the header that appeared meanwhile is another process's file.
    EXPECT_EQ(promote->CleanUp(0), 1);
    EXPECT_TRUE(PathExists(DataFile("ABC20010050000H")));
}

// CleanUp(0) removes exactly the files that this object's program runs fetched: not a file that
// another process fetched after the listing (it counts as promoted without a run), and a file
// already gone counts as removed, so the walk goes on to the next one.
TEST_F(PromoteTest, CleanUpRemovesOnlyWhatItsOwnRunsFetched) {
    MakeWorld();
    auto promote = ListRowsOneAndTwo();
    // Written after listing, so PromoteFiles finds it on line and skips its run; three runs remain
    // for 0000D, 0800H and 0800D.
    WriteFile(DataFile("ABC20010050000H"), "fetched by another process");
    testing::internal::CaptureStdout();
    EXPECT_EQ(promote->PromoteFiles(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(standins_.Calls().size(), 3u);
    // Removing a fetched file early checks that an already-gone file counts as removed and the
    // walk reaches 0800D.
    std::remove(DataFile("ABC20010050800H").c_str());

    EXPECT_EQ(promote->CleanUp(0), 1);
    EXPECT_TRUE(PathExists(DataFile("ABC20010050000H")));
    for (const char *fetched : {"ABC20010050000D", "ABC20010050800D"})
        EXPECT_FALSE(PathExists(DataFile(fetched))) << fetched;
}

// Names longer than the catalogue's name buffers: the items of the source are found and the
// programs are told the names whole.
TEST_F(PromoteTest, LongNamesReachTheProgramsWhole) {
    // Mission name of 30 characters and virtual-instrument name of 40.
    const std::string mission(30, 'm');
    const std::string virt(40, 'v');
    MakeWorld({"srv1"}, [&](ConfigFixture &cfg) { cfg.AddSource({"P", mission, "E", "I", virt}); });
    // The source's key comes from adding its hierarchy row directly.
    const QUARN_ULONG key = source_->catalogue().AddHierarchy("P", mission, "E", "I", virt);
    source_->catalogue().AddHdEntry(key, {2001, 5, 0}, {2001, 5, 8 * kHour});
    Promote promote("t", 0);
    promote.SetStartTime(2001, 5, 0);
    promote.SetEndTime(2001, 5, 23 * kHour);
    promote.AddSource(key);
    promote.SetStatusWindow(0);
    ASSERT_EQ(promote.BuildDBList(kEntryHeader, 1, 1000), 1);
    // The path joins every name whole: data directory, the four hierarchy levels, then the last
    // name followed by the date and type letter.
    const std::string file =
        files_.file("data") + "/P/" + mission + "/E/I/" + virt + "20010050000H";
    EXPECT_EQ(Paths(promote), std::vector<std::string>{file});
    testing::internal::CaptureStdout();
    EXPECT_EQ(promote.PromoteFiles(), 1) << promote.ErrorText();
    // RunMetaPromote takes a server and a source key directly; its run gets start and end as
    // YYYY:DDD:HH:MM:SS plus the five names.
    EXPECT_EQ(promote.RunMetaPromote("srv1", key), 1) << promote.ErrorText();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(PathExists(file));
    EXPECT_EQ(standins_.Calls(),
              (std::vector<Args>{{"data", "srv1", "H", "P", mission, "E", "I", virt, "2001", "5",
                                  "0", "0", "2", "xxx", "t", "0"},
                                 {"meta", "srv1", "2001:005:00:00:00", "2001:005:23:00:00", "P",
                                  mission, "E", "I", virt}}));
}

// A missing "DataPromote" or "MetaPromote" fails the attempt on every server in turn and runs
// nothing; an empty one counts as missing (run, it would make the server name the command: the
// second server here is named like a program that logs its runs).
TEST_F(PromoteTest, MissingOrEmptyProgramFailsOnEveryServer) {
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "missing");
        source_.reset();  // the world of the first round goes before the next is made
        // In the missing round both items are left out; in the empty round both are declared and
        // then set to empty below.
        declareDataPromote_ = declareMetaPromote_ = empty;
        // The second server is named after the data program's own path, so running an empty
        // command would run it with a logged call.
        const std::string runnable = files_.file("data-promote.sh");
        MakeWorld({"s1", runnable}, [&](ConfigFixture &cfg) {
            if (empty)
                cfg.SetItem({"P"}, "DataPromote", {""}).SetItem({"P"}, "MetaPromote", {""});
        });
        source_->AddHd({2001, 5, 0}, {2001, 5, 8 * kHour});
        auto promote = NewPromote();
        promote->SetStatusWindow(0);
        ASSERT_EQ(promote->BuildDBList(kEntryHeader, 1, 1000), 1);
        const std::string file = DataFile("ABC20010050000H");
        testing::internal::CaptureStdout();
        EXPECT_EQ(promote->PromoteFiles(), 0);
        // A progress line is printed for each server even though neither attempt runs anything.
        EXPECT_EQ(
            testing::internal::GetCapturedStdout(),
            "Promoting " + file + " from s1...\nPromoting " + file + " from " + runnable + "...\n");
        EXPECT_EQ(promote->Servers(0)->Failures(0), 1);
        EXPECT_EQ(promote->Servers(0)->Failures(1), 1);
        // A direct attempt from the named server fails the same way and leaves the error text
        // below.
        EXPECT_EQ(promote->PromoteEntryFromServer(promote->GetEntry(0), runnable.c_str()), 0);
        EXPECT_STREQ(promote->ErrorText(), "No DataPromote program is configured for ABC");

        // Meta-promotion over every server also fails, adding to the same per-server failure
        // counts: server 0 goes from 1 to 2.
        EXPECT_EQ(promote->PromoteMetaForSource(source_->key(), 0), 0);
        EXPECT_EQ(promote->Servers(0)->Failures(0), 2) << "every server was tried";
        EXPECT_EQ(promote->RunMetaPromote(runnable.c_str(), source_->key()), 0);
        EXPECT_STREQ(promote->ErrorText(), "No MetaPromote program is configured for ABC");
        EXPECT_TRUE(standins_.Calls().empty());
        EXPECT_FALSE(PathExists(file));
    }
}

TEST_F(PromoteTest, SourceWithoutServersCannotBePromoted) {
    MakeWorld();
    // A catalogued source that the configuration does not know has no "NetID" servers.
    const QUARN_ULONG orphan = source_->catalogue().AddHierarchy("Q", "Q", "Q", "Q", "ORPHAN");
    auto promote = NewPromote();
    promote->SetStatusWindow(0);
    promote->AddSource(orphan);
    // Current() is -1 for source index 1, the orphan, which has no servers.
    EXPECT_EQ(promote->Servers(1)->Current(), -1);
    // A hand-built entry carrying only the orphan's key and name; the name is what appears in the
    // error text.
    Entry entry;
    entry.SetDataKey(orphan);
    entry.SetName("ORPHAN");
    EXPECT_EQ(promote->PromoteEntry(0, &entry, 1), 0);
    EXPECT_STREQ(promote->ErrorText(), "Config files do not have a server defined for ORPHAN!");
    EXPECT_TRUE(standins_.Calls().empty());
}

TEST_F(PromoteTest, NoRowsTriggerOneMetaPromotionAndARetry) {
    MakeWorld({"srv1"});
    // Run during the first meta-promotion, this SQL inserts the 00:00 to 08:00 (28800000 msec) row
    // the listing then finds.
    WriteMeta("INSERT INTO hd_entries VALUES (" + std::to_string(source_->key()) +
              ", 2001, 5, 0, 2001, 5, 28800000, NULL, NULL, NULL);");
    auto promote = NewPromote();
    // No rows at first trigger one meta run; the retried query lists the new row's header and
    // data.
    EXPECT_EQ(promote->BuildDBList(6, 1, 1000), 2);
    EXPECT_EQ(promote->ListStatus(), kListOk);
    EXPECT_EQ(Paths(*promote),
              (std::vector<std::string>{DataFile("ABC20010050000H"), DataFile("ABC20010050000D")}));
    EXPECT_EQ(standins_.Calls(),
              (std::vector<Args>{{"meta", "srv1", "2001:005:00:00:00", "2001:005:23:00:00", "P",
                                  "M", "E", "I", "ABC"}}));
}

TEST_F(PromoteTest, MetaPromotionThatFindsNothingMeansNoData) {
    MakeWorld({"m1", "m2"});
    // "WHERE 0" matches no row, so the run changes nothing; runs on "m1" fail.
    WriteMeta("DELETE FROM hd_entries WHERE 0;", {"m1"});
    auto promote = NewPromote();
    // After "m1" fails, "m2" succeeds but adds no rows, which gives 0 entries and kListNoData
    // rather than an error.
    EXPECT_EQ(promote->BuildDBList(6, 1, 1000), 0);
    EXPECT_EQ(promote->ListStatus(), kListNoData);
    // The failing server is passed over for the next.
    const auto calls = standins_.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0][1], "m1");
    EXPECT_EQ(calls[1][1], "m2");
}

TEST_F(PromoteTest, MetaPromotionFailedOrNotAllowedIsAnError) {
    MakeWorld();
    auto promote = NewPromote();
    // With meta-promotion turned off, an empty result is an error and no program runs.
    promote->SetMetaPromotion(0);
    EXPECT_EQ(promote->BuildDBList(6, 1, 1000), 0);
    EXPECT_EQ(promote->ListStatus(), kListError);
    EXPECT_EQ(std::string(promote->ErrorText()).rfind("ERROR (no data, trying to promote it): ", 0),
              0u);
    EXPECT_TRUE(standins_.Calls().empty());

    // The only server now fails the meta run, which also ends in kListError after one logged call.
    WriteMeta("", {"srv1"});
    auto failing = NewPromote();
    EXPECT_EQ(failing->BuildDBList(6, 1, 1000), 0);
    EXPECT_EQ(failing->ListStatus(), kListError);
    EXPECT_EQ(standins_.Calls().size(), 1u);
}

TEST_F(PromoteTest, MetaPromotionUsesTheSourcesOwnServers) {
    // XYZ is served by "srvB" only, while ABC keeps "srvA".
    MakeWorld({"srvA"}, [](ConfigFixture &cfg) {
        cfg.AddSource({"P", "M", "E", "I", "XYZ"})
            .SetItem({"P", "M", "E", "I", "XYZ"}, "NetID", {"srvB"});
    });
    source_->AddHd({2001, 5, 0}, {2001, 5, 8 * kHour});
    const QUARN_ULONG second = source_->catalogue().AddHierarchy("P", "M", "E", "I", "XYZ");
    auto promote = NewPromote();
    promote->AddSource(second);
    // ABC's row gives two entries; XYZ has none, so its meta run goes to "srvB" and, finding
    // nothing, leaves kListNoData.
    EXPECT_EQ(promote->BuildDBList(6, 1, 1000), 2);
    EXPECT_EQ(promote->ListStatus(), kListNoData);
    const auto calls = standins_.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (Args{"meta", "srvB", "2001:005:00:00:00", "2001:005:23:00:00", "P", "M",
                              "E", "I", "XYZ"}));
}

TEST_F(PromoteTest, InstalledMirrorIsTriedBeforeTheProgram) {
    MakeWorld();
    // Static so the capture-less lambda can reach it; reset because the value would otherwise
    // carry over between runs.
    static int mirrored = 0;
    mirrored = 0;
    PromoteSetMirror([](Promote &, const char *server, QUARN_ULONG) {
        ++mirrored;
        // Status 1 for "srv1" counts as rows copied, so the program is not run for that server.
        return std::string(server) == "srv1" ? 1 : 2;
    });
    auto promote = NewPromote();
    // The mirror reports success but adds no rows, so the list stays empty with kListNoData.
    EXPECT_EQ(promote->BuildDBList(6, 1, 1000), 0);
    EXPECT_EQ(mirrored, 1);
    EXPECT_EQ(promote->ListStatus(), kListNoData);
    EXPECT_TRUE(standins_.Calls().empty()) << "a mirror that copied rows replaces the program";
}

// A mirror that answers status 2 (error) leaves the meta-data promotion to the program of the
// same server; a server whose flag is 1 is never mirrored.
TEST_F(PromoteTest, MirrorErrorFallsBackToTheProgram) {
    MakeWorld({"srv1"});
    // OR REPLACE lets the same statement run again in the second round below.
    WriteMeta("INSERT OR REPLACE INTO hd_entries VALUES (" + std::to_string(source_->key()) +
              ", 2001, 5, 0, 2001, 5, 28800000, NULL, NULL, NULL);");
    static std::vector<std::string> mirrored;
    mirrored.clear();
    PromoteSetMirror([](Promote &, const char *server, QUARN_ULONG) {
        mirrored.push_back(server);
        return 2;
    });
    const Args metaCall = {"meta", "srv1", "2001:005:00:00:00", "2001:005:23:00:00", "P", "M", "E",
                           "I",    "ABC"};
    auto promote = NewPromote();
    EXPECT_EQ(promote->BuildDBList(6, 1, 1000), 2);
    EXPECT_EQ(promote->ListStatus(), kListOk);
    EXPECT_EQ(mirrored, std::vector<std::string>{"srv1"});
    EXPECT_EQ(standins_.Calls(), std::vector<Args>{metaCall});

    auto flagged = NewPromote();
    // Flag 1 on server 0 of source 0 makes that server skip the mirror.
    flagged->Servers(0)->SetFlag(0, 1);
    // The program runs again directly, so two identical meta runs are logged in total.
    EXPECT_EQ(flagged->PromoteMetaForSource(source_->key(), 0), 1);
    EXPECT_EQ(mirrored.size(), 1u) << "a flagged server is not mirrored";
    EXPECT_EQ(standins_.Calls(), (std::vector<Args>{metaCall, metaCall}));
}

TEST_F(PromoteTest, OwnStoreMetaPromotionAlwaysRunsTheProgram) {
    MakeWorld();
    static int mirrored = 0;
    mirrored = 0;
    PromoteSetMirror([](Promote &, const char *, QUARN_ULONG) {
        ++mirrored;
        return 0;
    });
    // The own store knows the source from the configuration tree alone.
    dbSwitchDatabase(2, "");
    ASSERT_EQ(dbGetType(), 2);
    // A nonzero key shows the own store knows the source from the configuration.
    const QUARN_ULONG key = dbKeyFromNames("P", "M", "E", "I", "ABC");
    ASSERT_NE(key, 0u);
    Promote promote("t", 0);
    promote.SetStartTime(2001, 5, 0);
    promote.SetEndTime(2001, 5, 23 * kHour);
    promote.AddSource(key);
    // Meta-promotion for the own store always runs the program; the mirror counter stays 0.
    EXPECT_EQ(promote.PromoteMetaForSource(key, 0), 1);
    EXPECT_EQ(mirrored, 0) << "the own store is never mirrored";
    EXPECT_EQ(standins_.Calls(),
              (std::vector<Args>{{"meta", "srv1", "2001:005:00:00:00", "2001:005:23:00:00", "P",
                                  "M", "E", "I", "ABC"}}));
}

TEST_F(PromoteTest, SourcesAreUniqueAndNonZero) {
    MakeWorld();
    auto promote = NewPromote();
    // Key 0 is ignored, and the fixture key is already present from NewPromote, so it is not added
    // twice.
    promote->AddSource(0);
    promote->AddSource(source_->key());
    EXPECT_EQ(promote->Sources(), std::vector<QUARN_ULONG>{source_->key()});
    // The source has exactly the one configured server.
    EXPECT_EQ(promote->Servers(0)->Count(), 1);
}

TEST_F(PromoteTest, AddingASourceByNamesInsertsAnUnknownSource) {
    MakeWorld();
    Promote promote("t", 0);
    // Names of a catalogued source resolve to its existing key.
    promote.AddSource("P", "M", "E", "I", "ABC");
    EXPECT_EQ(promote.Sources(), std::vector<QUARN_ULONG>{source_->key()});
    // Neither the catalogue nor the configuration knows this one: it gets a hierarchy row.
    ASSERT_EQ(dbKeyFromNames("P", "M", "E", "I", "FRESH"), 0u);
    promote.AddSource("P", "M", "E", "I", "FRESH");
    const QUARN_ULONG fresh = dbKeyFromNames("P", "M", "E", "I", "FRESH");
    EXPECT_NE(fresh, 0u);
    EXPECT_EQ(promote.Sources(), (std::vector<QUARN_ULONG>{source_->key(), fresh}));
}

TEST_F(PromoteTest, WithoutSourcesTheListIsInvalid) {
    MakeWorld();
    Promote promote("t", 0);
    testing::internal::CaptureStderr();
    // No sources gives -1, a message on standard error and an error text.
    EXPECT_EQ(promote.BuildDBList(15, 1, 1000), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "libPromote/BuildDBList: Invalid source!\n");
    EXPECT_STREQ(promote.ErrorText(), "The data sources are not valid!");
    // An empty list is promoted; the window is still asked for (here: none answers), and its
    // waits are the test's own, never the real port file or real time.
    testing::internal::CaptureStderr();
    // An empty list still counts as promoted and still looks for the window.
    EXPECT_EQ(promote.PromoteFiles(), 1) << "an empty list is promoted";
    testing::internal::GetCapturedStderr();
    // waits_ is the fixture's recorder of waits, so some wait was requested and none was real.
    EXPECT_FALSE(waits_.empty());
    EXPECT_TRUE(PathExists(windowTemp_.file("tester.NamedPipe")));
}

TEST_F(PromoteTest, LimitIsCheckedPerQueryAndBetweenSources) {
    MakeWorld({"srv1"}, [](ConfigFixture &cfg) { cfg.AddSource({"P", "M", "E", "I", "XYZ"}); });
    AddStandardRows();
    const QUARN_ULONG second = source_->catalogue().AddHierarchy("P", "M", "E", "I", "XYZ");
    source_->catalogue().AddHdEntry(second, {2001, 5, 0}, {2001, 6, 0});
    auto promote = NewPromote();
    promote->AddSource(second);
    // One row per type of the first source (VIDF, one header/data pair) and its PIDF entry; the
    // second source is skipped.
    EXPECT_EQ(promote->BuildDBList(15, 1, 1), 4);
    for (unsigned i = 0; i < promote->EntryCount(); ++i)
        EXPECT_EQ(promote->EntrySource(i), 0);
}

TEST_F(PromoteTest, PidfEntriesOfAllSourcesStandFirstLastSourceFirst) {
    MakeWorld({"srv1"}, [](ConfigFixture &cfg) { cfg.AddSource({"P", "M", "E", "I", "XYZ"}); });
    source_->AddHd({2001, 5, 0}, {2001, 5, 8 * kHour});
    const QUARN_ULONG second = source_->catalogue().AddHierarchy("P", "M", "E", "I", "XYZ");
    source_->catalogue().AddHdEntry(second, {2001, 5, 0}, {2001, 6, 0});
    auto promote = NewPromote();
    promote->AddSource(second);
    // PIDF entries of all sources come first, the last added source's first; headers then follow
    // in source order.
    EXPECT_EQ(promote->BuildDBList(kEntryHeader | kEntryPidf, 1, 1000), 4);
    // A PIDF path is the PIDF directory, the four hierarchy levels, then the last name followed by
    // ".pidf.v2".
    EXPECT_EQ(Paths(*promote),
              (std::vector<std::string>{pidfDir() + "/P/M/E/I/XYZ.pidf.v2", PidfFile(),
                                        DataFile("ABC20010050000H"), DataFile("XYZ20010050000H")}));
    // Entry 0 is XYZ's PIDF, so its source index is 1.
    EXPECT_EQ(promote->EntrySource(0), 1);
    EXPECT_EQ(promote->EntrySource(1), 0);
}

TEST_F(PromoteTest, MissingPostTimePathIsACatalogueError) {
    // The third argument leaves the PostTimePath item out of the configuration.
    MakeWorld({"srv1"}, nullptr, false);
    source_->AddHd({2001, 5, 0}, {2001, 5, 8 * kHour});
    auto promote = NewPromote();
    testing::internal::CaptureStderr();
    EXPECT_EQ(promote->BuildDBList(6, 1, 1000), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(promote->ListStatus(), kListError);
    EXPECT_NE(err.find("ERROR: PostTimePath for this project is not in the DB.cfg!"),
              std::string::npos);
    // The message also names the source's hierarchy.
    EXPECT_NE(err.find("P/M/E/I/ABC"), std::string::npos) << err;
}

TEST_F(PromoteTest, FailedInsertOfAnUnknownSourceIsReportedAndAddsNothing) {
    MakeWorld();
    // Without a hierarchy table neither the look-up nor the insert can succeed.
    source_->catalogue().Exec("DROP TABLE hierarchy;");
    Promote promote("t", 0);
    testing::internal::CaptureStderr();
    promote.AddSource("P", "M", "E", "I", "FRESH");
    const std::string err = testing::internal::GetCapturedStderr();
    // The same text starts both the standard-error output and the error text.
    const std::string head = "failed to insert P, M, E, I, FRESH\nPromote::AddSource - error: ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << err;
    EXPECT_EQ(std::string(promote.ErrorText()).rfind(head, 0), 0u) << promote.ErrorText();
    EXPECT_TRUE(promote.Sources().empty());
}

TEST_F(PromoteTest, QueryWithoutResultListsNothingAndKeepsTheStatus) {
    MakeWorld();
    // With the row table gone the query itself fails.
    source_->catalogue().Exec("DROP TABLE hd_entries;");
    auto promote = NewPromote();
    testing::internal::CaptureStderr();
    EXPECT_EQ(promote->BuildDBList(6, 1, 1000), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Promote::MakeList: ", 0), 0u) << err;
    // A failed query prints a message yet leaves the list status at kListOk and triggers no meta
    // run.
    EXPECT_EQ(promote->ListStatus(), kListOk);
    EXPECT_TRUE(standins_.Calls().empty()) << "a failed query is no reason for meta-promotion";
}

TEST_F(PromoteTest, MissingMetaPromoteProgramIsACatalogueError) {
    // MakeSource directly skips both the MetaPromote item and writing the meta program.
    MakeSource();  // no "MetaPromote" item
    auto promote = NewPromote();
    EXPECT_EQ(promote->BuildDBList(6, 1, 1000), 0);
    EXPECT_EQ(promote->ListStatus(), kListError);
    EXPECT_STREQ(promote->ErrorText(), "No MetaPromote program is configured for ABC");
    EXPECT_TRUE(standins_.Calls().empty());
}

TEST_F(PromoteTest, AttemptsWithUnknownNamesOrTypesFail) {
    MakeWorld();
    auto promote = NewPromote();
    // A data key the catalogue does not know: no program is run.
    Entry unknown;
    // A key 100 past the fixture's is not in the catalogue; the attempt fails before any run.
    unknown.SetDataKey(source_->key() + 100);
    unknown.SetType(kEntryHeader);
    EXPECT_EQ(promote->PromoteEntryFromServer(&unknown, "srv1"), 0);
    EXPECT_TRUE(standins_.Calls().empty());
    // A type without a program argument: reported, and the program gets an empty type.
    Entry untyped;
    untyped.SetDataKey(source_->key());
    testing::internal::CaptureStderr();
    EXPECT_EQ(promote->PromoteEntryFromServer(&untyped, "srv1"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no type for 0\n");
    ASSERT_EQ(standins_.Calls().size(), 1u);
    EXPECT_EQ(standins_.Calls()[0][2], "");
}

TEST_F(PromoteTest, ForcedCleanUpRemovesEveryListedFile) {
    MakeWorld();
    source_->AddHd({2001, 5, 0}, {2001, 5, 8 * kHour});
    for (const char *on : {"ABC20010050000H", "ABC20010050000D"})
        WriteFile(DataFile(on), "on line");
    auto promote = NewPromote();
    // Filter 2 lists both files even though they are on line.
    ASSERT_EQ(promote->BuildDBList(6, 2, 1000), 2);
    // Nothing was fetched: nothing to remove, and that counts as success.
    EXPECT_EQ(promote->CleanUp(0), 1);
    EXPECT_TRUE(PathExists(DataFile("ABC20010050000H")));
    // Listed twice: the second entry of each path finds its file gone, which counts as removed.
    ASSERT_EQ(promote->BuildDBList(6, 2, 1000), 2);
    // Forced clean-up removes every listed file; the second entry of each path finds it gone and
    // counts it removed.
    EXPECT_EQ(promote->CleanUp(1), 1);
    EXPECT_FALSE(PathExists(DataFile("ABC20010050000H")));
    EXPECT_FALSE(PathExists(DataFile("ABC20010050000D")));
    EXPECT_EQ(promote->CleanUp(1), 1) << "the files are gone: nothing left to remove";
    // A removal that fails (a directory stands at the path) ends the clean-up with 0.
    WriteFile(DataFile("ABC20010050000H") + "/inside", "x");
    WriteFile(DataFile("ABC20010050000D"), "x");
    EXPECT_EQ(promote->CleanUp(1), 0);
    EXPECT_TRUE(PathExists(DataFile("ABC20010050000D"))) << "the walk stops at the failure";
}

TEST_F(PromoteTest, MultiSourceListsThePeriodsCommonToTheSources) {
    MakeWorld({"srv1"}, [](ConfigFixture &cfg) { cfg.AddSource({"P", "M", "E", "I", "XYZ"}); });
    source_->AddHd({2001, 5, 0}, {2001, 5, 8 * kHour});
    source_->AddHd({2001, 5, 8 * kHour}, {2001, 5, 16 * kHour});
    const QUARN_ULONG second = source_->catalogue().AddHierarchy("P", "M", "E", "I", "XYZ");
    source_->catalogue().AddHdEntry(second, {2001, 5, 10 * kHour}, {2001, 5, 12 * kHour});
    auto promote = NewPromote();
    testing::internal::CaptureStderr();
    // Fewer than two sources gives -1 and a message.
    EXPECT_EQ(promote->MakeListMultiSource(kEntryHeader, 2, 1000), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "You must choose more than one source!\n");
    promote->AddSource(second);
    testing::internal::CaptureStderr();
    // ABC's rows are 00:00-08:00 and 08:00-16:00, XYZ's is 10:00-12:00; only ABC's 08:00 header
    // overlaps XYZ's row, so 1 entry.
    EXPECT_EQ(promote->MakeListMultiSource(kEntryHeader, 2, 1000), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Paths(*promote), std::vector<std::string>{DataFile("ABC20010050800H")});
    // The temporary tables are gone: the same list can be built again.
    testing::internal::CaptureStderr();
    // A second build returning 1 again shows the first left no temporary tables behind.
    EXPECT_EQ(promote->MakeListMultiSource(kEntryHeader, 2, 1000), 1);
    testing::internal::GetCapturedStderr();
}

TEST_F(PromoteTest, MetaPromotionOfAllSourcesUsesEachSourcesServers) {
    MakeWorld({"srvA"}, [](ConfigFixture &cfg) {
        cfg.AddSource({"P", "M", "E", "I", "XYZ"})
            .SetItem({"P", "M", "E", "I", "XYZ"}, "NetID", {"srvB"});
    });
    const QUARN_ULONG second = source_->catalogue().AddHierarchy("P", "M", "E", "I", "XYZ");
    Promote empty("t", 0);
    // With no sources nothing is promoted and 0 is returned.
    EXPECT_EQ(empty.PromoteMetaAll(), 0);
    auto promote = NewPromote();
    promote->AddSource(second);
    // One meta run per source, each sent to that source's own server.
    EXPECT_EQ(promote->PromoteMetaAll(), 1);
    const auto calls = standins_.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0][1], "srvA");
    // Argument 8 of a meta run is the source's last hierarchy name.
    EXPECT_EQ(calls[0][8], "ABC");
    EXPECT_EQ(calls[1][1], "srvB");
    EXPECT_EQ(calls[1][8], "XYZ");
}

}  // namespace
