// Batch runs of the real pallasite program on generated sample missions, as child processes:
// the products, their consistency with their labels, the messages and the exit statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_output.h"
#include "conversion_fixture.h"
#include "convert/pallasitedata.h"
#include "odl_reader.h"
#include "sample_mission.h"
#include "test_env.h"

namespace pallasite::testing {
namespace {

using sample::SampleMission;
using sample::SampleOptions;

// The lines of a file, each without its line end (CR LF in the products).
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The number after "<key> = " on the label's first line with that key (-1 when none).
long LabelNumber(const std::string &label, const std::string &key) {
    std::smatch m;
    const std::regex line("(^|\n)[ ]*" + key + "[ ]*= ([0-9]+)");
    return std::regex_search(label, m, line) ? std::stol(m[2]) : -1;
}

// The label's lines equal the expected ones but for PRODUCT_CREATION_TIME, which may be any time.
void ExpectSameLabel(const std::string &label_text, const std::string &expected_text) {
    const std::vector<std::string> label = Lines(label_text);
    const std::vector<std::string> expected = Lines(expected_text);
    ASSERT_EQ(label.size(), expected.size());
    const std::regex created("PRODUCT_CREATION_TIME        = [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}");
    for (size_t i = 0; i < label.size(); ++i) {
        if (expected[i].starts_with("PRODUCT_CREATION_TIME"))
            EXPECT_TRUE(std::regex_match(label[i], created)) << label[i];
        else
            EXPECT_EQ(label[i], expected[i]) << "label line " << i + 1;
    }
}

// A product as a run wrote it: its CSV and label texts and its row count.
struct ProductText {
    std::string csv, label;
    size_t rows;
};

class BatchRunTest : public ::testing::Test {
  protected:
    // Writes a sample mission and points the configuration at it.
    void Write(const SampleOptions &options = {}) {
        env_.resize(kBaseEnv);
        mission_ = sample::WriteSampleMission(dir_.file("mission" + std::to_string(++missions_)),
                                              options);
        env_.push_back(std::make_unique<ScopedEnv>("QUARN_HOME", mission_.quarnHome));
    }

    // Runs "pallasite -FName SAMPLE" and the extra arguments in the mission's directory.
    // The program is started under `name` (its full path unless given): a continuation run
    // starts what that names.
    ProgramOutput Run(const std::vector<std::string> &extra = {},
                      const std::string &name = PALLASITE_PROGRAM) {
        std::vector<std::string> args = {name, "-FName", sample::kSampleDocumentName};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunProgram(PALLASITE_PROGRAM, args, mission_.root);
    }

    // The product that a run announces ("The file X.CSV has been generated."), as its path in
    // the mission's directory without ".CSV"; "" when none is announced.
    std::vector<std::string> Products(const ProgramOutput &run) const {
        std::vector<std::string> products;
        const std::regex generated("The file (.*)\\.CSV has been generated\\.");
        for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), generated);
             it != std::sregex_iterator(); ++it)
            products.push_back(mission_.root + "/" + (*it)[1].str());
        return products;
    }

    // Every row has the label's field count; FILE_RECORDS and ROWS equal the rows written.
    // Returns the rows.
    std::vector<std::string> CheckProduct(const std::string &product) {
        const std::string csv = ReadFile(product + ".CSV");
        const std::string label = ReadFile(product + ".LBL");
        EXPECT_FALSE(csv.empty()) << product;
        EXPECT_FALSE(label.empty()) << product;
        const std::vector<std::string> rows = CsvRows(csv);
        const long fields = LabelNumber(label, "FIELDS");
        const long items = LabelNumber(label, "ITEMS");
        const long perRow = fields - 1 + (items > 0 ? items : 1);
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(static_cast<long>(CsvFieldCount(rows[i])), perRow) << "row " << i + 1;
        EXPECT_EQ(LabelNumber(label, "FILE_RECORDS"), static_cast<long>(rows.size()));
        EXPECT_EQ(LabelNumber(label, "ROWS"), static_cast<long>(rows.size()));
        return rows;
    }

    // The products a run announces, checked (CheckProduct), by name: the CSV and label texts.
    // The files are removed, so that the next run of the same mission starts afresh.
    std::map<std::string, ProductText> TakeProducts(const ProgramOutput &run) {
        std::map<std::string, ProductText> taken;
        for (const std::string &product : Products(run)) {
            const size_t rows = CheckProduct(product).size();
            const std::string name = std::filesystem::path(product).filename().string();
            EXPECT_EQ(taken.count(name), 0u) << name << " announced twice";
            taken[name] = {ReadFile(product + ".CSV"), ReadFile(product + ".LBL"), rows};
            std::filesystem::remove(product + ".CSV");
            std::filesystem::remove(product + ".LBL");
        }
        return taken;
    }

    // The answer files left in TEMP.
    std::vector<std::string> AnswerFiles() const {
        std::vector<std::string> files;
        for (const auto &entry : std::filesystem::directory_iterator(home_.path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("PLX_") && name.ends_with(".ans"))
                files.push_back(name);
        }
        return files;
    }

    // Runs with the arguments, expecting a clean run (status 0, nothing on standard error) with
    // one product: its rows, checked (none when the run made no single product).
    std::vector<std::string> RunOneProduct(const std::vector<std::string> &args = {}) {
        const ProgramOutput run = Run(args);
        EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        const std::vector<std::string> products = Products(run);
        EXPECT_EQ(products.size(), 1u) << run.out;
        if (run.exitStatus != 0 || products.size() != 1)
            return {};
        return CheckProduct(products[0]);
    }

    // The program's stand-in for runs that chain others (WriteChainStandIn), logging to `log`.
    std::string ChainStandIn(const std::string &log) {
        return WriteChainStandIn(dir_.file("child"), log, PALLASITE_PROGRAM);
    }

    // Runs once per set of arguments, expecting the same products, named with their rows.
    void ExpectSameProductsFromEach(const std::vector<std::vector<std::string>> &runs,
                                    const std::map<std::string, size_t> &rows);

    static constexpr size_t kBaseEnv = 6;  // the variables set for every run
    TempDirectory dir_;
    TempDirectory home_;
    SampleMission mission_;
    int missions_ = 0;
    std::vector<std::unique_ptr<ScopedEnv>> env_ = [this] {
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (const char *name : {"QUARN_CONFIG", "QUARN_DB_TYPE", "QUARN_DATA", "QUARN_DB_NAME"})
            env.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
        env.push_back(std::make_unique<ScopedEnv>("HOME", home_.path()));
        env.push_back(std::make_unique<ScopedEnv>("TEMP", home_.path()));
        return env;
    }();
};

TEST_F(BatchRunTest, SampleMissionGivesOneConsistentProductOverBothFiles) {
    Write();
    const ProgramOutput run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    const std::vector<std::string> products = Products(run);
    ASSERT_EQ(products.size(), 1u) << run.out;
    const std::vector<std::string> rows = CheckProduct(products[0]);
    // Both files: rows of the first and of the second hour.
    std::string all;
    for (const std::string &row : rows)
        all += row + "\n";
    EXPECT_NE(all.find("2026-045T10:00:00.000"), std::string::npos);
    EXPECT_NE(all.find("2026-045T11:59:30.000"), std::string::npos);
}

// Under a file-size limit (RLIMIT_FSIZE, set in the child before the program starts) a write
// past it fails, and the run ends as after any failed write of its data file: the message,
// status 255 and neither file of the product left (before: the kernel's default action for
// SIGXFSZ ended the run and left a partial CSV without a label). The sample's product, some
// 157 KB, is written whole under a limit of 1 MiB.
TEST_F(BatchRunTest, AFileSizeLimitLeavesNoPartialProduct) {
    struct Case {
        uint64_t limit;
        bool whole;
    };
    const Case cases[] = {{8 * 1024, false}, {100 * 1024, false}, {1024 * 1024, true}};
    Write();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        const ProgramOutput run = RunProgram(
            PALLASITE_PROGRAM, {PALLASITE_PROGRAM, "-FName", sample::kSampleDocumentName},
            mission_.root, 0, c.limit);
        std::vector<std::string> left;
        for (const auto &entry : std::filesystem::directory_iterator(mission_.root)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".CSV" || extension == ".LBL")
                left.push_back(entry.path().filename().string());
        }
        if (c.whole) {
            ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
            const std::map<std::string, ProductText> products = TakeProducts(run);
            ASSERT_EQ(products.size(), 1u) << run.out;
            EXPECT_EQ(products.begin()->second.rows, 960u);
            EXPECT_GT(products.begin()->second.csv.size(), 100u * 1024);
            continue;
        }
        EXPECT_EQ(run.exitStatus, 255) << run.err;
        EXPECT_EQ(run.out, "SAMPLE.PLX  PLX_create_PDS_format_ORVE_data_file (): Error writing PDS "
                           "compliant CSV format file.\n\n");
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

// Every period of the sample converts what it holds, whether it begins before the data or in
// the gap between the files. The data: records every 30 s, 120 a file, beginning at 10:00:00 to
// 10:59:30 and at 11:00:00 to 11:59:30 on day 45 (the first file's last record ends at
// 10:59:31); each record gives four rows (both anodes, the scan, the mode), and a record that
// begins at the stop time is converted.
//   09:00 to 10:30: the records of 10:00:00 to 10:30:00, 30 min x 2 + 1 = 61, 244 rows;
//   10:59:45 to 11:10:00: those of 11:00:00 to 11:10:00, 10 min x 2 + 1 = 21, 84 rows;
//   the document's whole period: 2 x 120 = 240 records, 960 rows.
TEST_F(BatchRunTest, EveryPeriodOfTheSampleConvertsWhatItHolds) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        size_t rows;
        std::string first, last;  // the times of the first and last rows
    };
    const Case cases[] = {
        {"before the data",
         {"-BTime", "2026/045:09:00:00", "-ETime", "2026/045:10:30:00"},
         244,
         "2026-045T10:00:00.000",
         "2026-045T10:30:00.000"},
        {"in the gap between the files",
         {"-BTime", "2026/045:10:59:45", "-ETime", "2026/045:11:10:00"},
         84,
         "2026-045T11:00:00.000",
         "2026-045T11:10:00.000"},
        {"the whole", {}, 960, "2026-045T10:00:00.000", "2026-045T11:59:30.000"},
    };
    Write();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> rows = RunOneProduct(c.args);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.front().substr(0, c.first.size()), c.first);
        EXPECT_EQ(rows.back().substr(0, c.last.size()), c.last);
    }
}

// "2026-045Thh:mm:ss.mmm" of a millisecond of day 45.
std::string Day45(uint32_t msec) {
    char text[32];
    std::snprintf(text, sizeof text, "2026-045T%02u:%02u:%02u.%03u", msec / 3600000,
                  msec / 60000 % 60, msec / 1000 % 60, msec % 1000);
    return text;
}

// The begin time of each product row, "2026-045Thh:mm:ss.mmm".
std::vector<std::string> RowBegins(const std::vector<std::string> &rows) {
    std::vector<std::string> begins;
    for (const std::string &row : rows)
        begins.push_back(row.substr(0, 21));
    return begins;
}

// Every file is converted once, record by record, in the file's order, however the catalogue's
// rows end and whatever time a damaged record carries: after a loss-of-signal mark the run goes
// on with the record after it in the file; at the end of a file with the catalogue's next row
// (in begin order), positioned from the next start moved into the ended file's row (not before
// the time that file was positioned from, not after its row's end + 1 ms). The sample's files
// hold 120 records each, 30 s apart (each sample lasting 1 s), 4 rows a record (480 rows a
// file); the first file's rows end at 10:59:31 (its last record's end) unless nominal:
//   rows over each file's nominal hour (10:00 to 11:00): the next row after the first is the
//     second file's, positioned from 10:59:31.001: 960 rows; 24 such files from 00:00: 11,520;
//   the last record dated back to 10:42:01.424, to 09:30 or to 09:59: the next start (its end
//     + 1 ms) lies before 10:00, where the first file was positioned from, or inside it; the
//     second file is positioned from there and converted whole: 960;
//   a start at 10:30 with the last record dated 10:15: the next start 10:15:01.001 is moved to
//     10:30: records 60 to 119 and the second file, 60 + 120 = 180 records, 720 rows;
//   a record dated forward to 18:30 (record 60, or the last; a stop at 23:00), or the last one
//     to 11:30: the next start is moved back to the row's end + 1 ms, 10:59:31.001: 960; with
//     the document's stop (11:59:31) the last record dated 18:30 lies past it and ends the
//     product there: records 0 to 118, 476 rows;
//   the first row ending at 12:00, over the second row (11:00 to 11:59:31): the next row after
//     10:00 is the second file's (a look-up by time at 11:00 would give the first row again):
//     960; the same with nominal rows ending at 11:30;
//   a loss-of-signal mark after record 40, with record 39 dated 11:29:24.304 (10:19:30 with
//     bit 22 flipped: 37,170,000 ms + 4,194,304 ms) or record 30 or 40 dated 18:30: record 41
//     follows the mark in the file and is converted next: 960; after the first file's last
//     record (nominal rows) the mark leaves nothing but the next-file mark in the file: on to
//     the second file, 960; 24 files with record 30 dated 15:30: 11,520;
//   nominal rows with a gap of an hour between the files (10:00 and 12:00): 960;
//   the catalogue in the own dBase store, its next row found through its index, with nominal
//     rows: consecutive files, a gap between them or a mark after record 40: 960 each.
TEST_F(BatchRunTest, EveryFileIsConvertedOnceAtAChangeOfFile) {
    struct Case {
        const char *name;
        SampleOptions options;
        std::vector<std::string> args;
        size_t rows;
        int from = 0;     // the first file's first record converted
        int records = -1;  // the records converted, in order (-1: every one from `from` on)
    };
    constexpr uint32_t k1830 = 66600000;
    const std::vector<std::string> to23 = {"-ETime", "2026/045:23:00:00"};
    const Case cases[] = {
        {"nominal hours", {.nominalRows = true}, {}, 960},
        {"24 files over nominal hours", {.files = 24, .firstFileHour = 0, .nominalRows = true},
         {}, 11520},
        {"the last record dated back", {.redatedRecord = 119, .redatedMs = 38521424}, {}, 960},
        {"the last record dated 09:30", {.redatedRecord = 119, .redatedMs = 34200000}, {}, 960},
        {"the last record dated 09:59", {.redatedRecord = 119, .redatedMs = 35940000}, {}, 960},
        {"a start at 10:30, the last record dated 10:15",
         {.redatedRecord = 119, .redatedMs = 36900000},
         {"-BTime", "2026/045:10:30:00"},
         720,
         60},
        {"a record dated forward", {.redatedRecord = 60, .redatedMs = k1830}, to23, 960},
        {"the last record dated 18:30", {.redatedRecord = 119, .redatedMs = k1830}, to23, 960},
        {"the last record dated 11:30", {.redatedRecord = 119, .redatedMs = 41400000}, {}, 960},
        {"the last record dated past the stop",
         {.redatedRecord = 119, .redatedMs = k1830},
         {},
         476,
         0,
         119},
        {"the first row ending at 12:00",
         {.firstRowEndMs = 43200000},
         {"-ETime", "2026/045:23:59:59"},
         960},
        {"nominal rows, the first ending at 11:30",
         {.nominalRows = true, .firstRowEndMs = 41400000},
         {},
         960},
        {"a mark after record 40, record 39's time with bit 22 flipped",
         {.losAfterRecord = 40, .redatedRecord = 39, .redatedMs = 37170000u ^ (1u << 22)},
         {},
         960},
        {"a mark after record 40, record 30 dated 18:30",
         {.losAfterRecord = 40, .redatedRecord = 30, .redatedMs = k1830},
         to23,
         960},
        {"a mark after record 40, record 40 dated 18:30",
         {.losAfterRecord = 40, .redatedRecord = 40, .redatedMs = k1830},
         to23,
         960},
        {"a mark after the first file's last record, nominal rows",
         {.losAfterRecord = 119, .nominalRows = true},
         {},
         960},
        {"nominal rows, a mark after record 40", {.losAfterRecord = 40, .nominalRows = true}, {},
         960},
        {"24 files, a mark after record 40, record 30 dated 15:30",
         {.losAfterRecord = 40,
          .redatedRecord = 30,
          .redatedMs = 55800000,
          .files = 24,
          .firstFileHour = 0},
         {},
         11520},
        {"nominal rows, a gap between the files", {.nominalRows = true, .fileSpacingHours = 2},
         {}, 960},
        {"the own store, nominal hours", {.nominalRows = true, .ownStore = true}, {}, 960},
        {"the own store, nominal rows, a gap between the files",
         {.nominalRows = true, .fileSpacingHours = 2, .ownStore = true},
         {},
         960},
        {"the own store, nominal rows, a mark after record 40",
         {.losAfterRecord = 40, .nominalRows = true, .ownStore = true},
         {},
         960},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.options);
        const std::vector<std::string> rows = RunOneProduct(c.args);
        EXPECT_EQ(rows.size(), c.rows);
        // Every record's begin, as it carries it, four rows each, in the files' order.
        std::vector<std::string> expected;
        for (int file = 0; file < c.options.files; ++file)
            for (int i = file == 0 ? c.from : 0; i < 120; ++i) {
                const bool redated = file == 0 && i == c.options.redatedRecord;
                const int msec =
                    (c.options.firstFileHour + file * c.options.fileSpacingHours) * 3600000 +
                    i * 30000;
                expected.insert(expected.end(), 4,
                                Day45(redated ? c.options.redatedMs : static_cast<uint32_t>(msec)));
            }
        if (c.records >= 0)
            expected.resize(static_cast<size_t>(c.records) * 4);
        EXPECT_EQ(RowBegins(rows), expected);
    }
}

// A record repeated at the next file's begin is converted once whether the ended file's row ends
// at its last sample's end (10:59:31) or at its last record's time (10:59:30, or half a second
// after it): a last record inside its row leaves the next start past its sample, at 10:59:31.001,
// and the copies at the second file's begin (samples [10:59:30, 10:59:31]) end before it:
//   two files, one copy or five: 960 rows (120 + 120 records); 24 hourly files from 00:00 whose
//     rows end at hh:59:30, each beginning with a copy of the one before's last record: 11,520;
//   the own store, one copy, rows ending at the last record's time: 960;
//   the last record dated back to 10:42:01.424 (inside its row, which ends at 10:59:30) and
//     repeated at the second file's begin: the next start, 10:42:02.425, lies past the copy's
//     sample, which ends at 10:42:02.424, and the second file is converted from 11:00: 960;
//   the last record dated forward out of its row (18:30 or 11:30; rows ending at the last
//     record's time, a stop at 23:00) still bounds the start to the row's end + 1 ms, 10:59:30.001,
//     and the second file is converted from 11:00: 960;
//   a first row ending at 10:30 while its file holds records to 10:59:30 is damage: its last
//     record begins after the row's end, so the start is bounded to 10:30:00.001 and the copies,
//     ending after it, are converted again: one copy 964, five copies 980;
//   three files, rows ending at the last record's time, the second's catalogued 11:00 to 10:30,
//     before its begin: such a row has no end to trust and its last record, 11:59:30, counts as
//     inside it, so the next start stays past its sample, 11:59:31.001, and the copy at 12:00
//     is not converted again: 1,440 (before: the start went back to 10:30:00.001, no earlier
//     than the second file's own start, 10:59:31.001 (past the first file's last sample,
//     [10:59:30, 10:59:31]), and the copy of 11:59:30 was converted twice: 1,444);
//   records with a nanosecond word (500,000, or 1 or 999,999 over three files), rows ending at
//     the last record's time: 10:59:30.0005 against a row's end of 10:59:30.000, the record's
//     own time in the row's whole milliseconds, lies inside the row; the next start stays past
//     the last sample, 10:59:31.0015, and the copy's sample, ending at 10:59:31.0005, is not
//     converted again: 960 and 1,440, 11,520 over 24 hourly files, 960 on the own store
//     (before: taken for a record dated 0.5 ms out of its row, the start went back to
//     10:59:30.001 and each copy was converted again: 964, 1,448, 11,612, 964).
TEST_F(BatchRunTest, ARecordRepeatedAtAFilesBeginIsConvertedOnceHoweverItsRowEnds) {
    struct Case {
        const char *name;
        SampleOptions options;
        std::vector<std::string> args;
        size_t rows;
        int copiesConverted = 0;  // copies converted at the second file's begin
    };
    constexpr uint32_t k1830 = 66600000;
    const std::vector<std::string> to23 = {"-ETime", "2026/045:23:00:00"};
    // The options with one copy of each file's last record and rows ending at its time.
    const auto copied = [](SampleOptions options) {
        options.repeatLastRecord = 1;
        options.rowEndAfterLastRecordMs = 0;
        return options;
    };
    const Case cases[] = {
        {"rows end at the last record's time", {.repeatLastRecord = 1, .rowEndAfterLastRecordMs = 0},
         {}, 960},
        {"rows end half a second after the last record's time",
         {.repeatLastRecord = 1, .rowEndAfterLastRecordMs = 500},
         {},
         960},
        {"rows end at the last sample's end", {.repeatLastRecord = 1}, {}, 960},
        {"five copies, rows end at the last record's time",
         {.repeatLastRecord = 5, .rowEndAfterLastRecordMs = 0},
         {},
         960},
        {"24 files whose rows end at hh:59:30",
         {.files = 24, .firstFileHour = 0, .repeatLastRecord = 1, .rowEndAfterLastRecordMs = 0},
         {},
         11520},
        {"the own store, rows end at the last record's time",
         {.ownStore = true, .repeatLastRecord = 1, .rowEndAfterLastRecordMs = 0},
         {},
         960},
        {"the last record dated back to 10:42:01.424 and repeated, rows end at its own time",
         {.redatedRecord = 119,
          .redatedMs = 38521424,
          .repeatLastRecord = 1,
          .rowEndAfterLastRecordMs = 0},
         {},
         960},
        {"the last record dated 18:30",
         {.redatedRecord = 119, .redatedMs = k1830, .rowEndAfterLastRecordMs = 0},
         to23,
         960},
        {"the last record dated 11:30",
         {.redatedRecord = 119, .redatedMs = 41400000, .rowEndAfterLastRecordMs = 0},
         to23,
         960},
        {"a first row ending at 10:30, one copy",
         {.firstRowEndMs = 37800000, .repeatLastRecord = 1},
         {},
         964,
         1},
        {"a first row ending at 10:30, five copies",
         {.firstRowEndMs = 37800000, .repeatLastRecord = 5},
         {},
         980,
         5},
        {"three files, the second's row ending before its begin",
         copied({.files = 3, .rowEndFile = 1, .rowEndFileMs = 37800000}),
         {},
         1440},
        {"a nanosecond word of 500,000", copied({.nanoseconds = 500000}), {}, 960},
        {"three files, a nanosecond word of 1", copied({.files = 3, .nanoseconds = 1}), {}, 1440},
        {"three files, a nanosecond word of 999,999",
         copied({.files = 3, .nanoseconds = 999999}),
         {},
         1440},
        {"24 files, a nanosecond word",
         copied({.files = 24, .firstFileHour = 0, .nanoseconds = 500000}),
         {},
         11520},
        {"the own store, a nanosecond word",
         copied({.nanoseconds = 500000, .ownStore = true}),
         {},
         960},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.options);
        const std::vector<std::string> rows = RunOneProduct(c.args);
        EXPECT_EQ(rows.size(), c.rows);
        // Every record's begin as it carries it, four rows each, in the files' order, with the
        // copies converted again at the second file's begin.
        std::vector<std::string> expected;
        for (int file = 0; file < c.options.files; ++file) {
            const int first = (c.options.firstFileHour + file) * 3600000;
            if (file == 1)
                for (int copy = 0; copy < c.copiesConverted; ++copy)
                    expected.insert(expected.end(), 4, Day45(first - 30000));
            for (int i = 0; i < 120; ++i) {
                const bool redated = file == 0 && i == c.options.redatedRecord;
                expected.insert(expected.end(), 4,
                                Day45(redated ? c.options.redatedMs
                                              : static_cast<uint32_t>(first + i * 30000)));
            }
        }
        EXPECT_EQ(RowBegins(rows), expected);
    }
}

// A record repeated at the next file's begin is converted once when its samples begin after its
// own time: the ended file's row ends at its last record's time (10:59:30), or 999 ms after it,
// and the last sample read begins later than that. The test at the change of file compares the
// record's own time with the row's end, not a sample's begin; with a sample's (as before) the
// record counted as dated out of its row, the start moved back to 10:59:30.001 and the copy was
// converted again: 1,928 and 1,687.
//   Two sensor sets per record (the second 1 s later): 8 rows a record (both anodes, the scan
//     and the mode of each set), [t, t + 1 s] and [t + 1 s, t + 2 s]; the next start is past the
//     second set's end, 10:59:32.001, and the copy's sets end before it: 240 records, 1,920;
//     the same on the own store.
//   Sensor mode 1 (anode 1 sampled a second after anode 0): 7 rows a record, anode 0's chunk
//     (three rows from t), anode 1's (three from t + 1 s) and the mode row of the record (from
//     t): 1,680.
TEST_F(BatchRunTest, ARepeatedRecordWhoseSamplesBeginAfterItsOwnTimeIsConvertedOnce) {
    struct Case {
        const char *name;
        SampleOptions options;
        size_t rows;
        std::vector<int> offsets;  // each row's begin after its record's time, in s
    };
    const std::vector<int> twoSets = {0, 0, 0, 0, 1, 1, 1, 1};
    const std::vector<int> inTurn = {0, 0, 0, 1, 1, 1, 0};
    const Case cases[] = {
        {"two sets, rows end at the last record's time",
         {.repeatLastRecord = 1, .rowEndAfterLastRecordMs = 0, .setsPerRecord = 2},
         1920,
         twoSets},
        {"two sets, rows end 999 ms after the last record's time",
         {.repeatLastRecord = 1, .rowEndAfterLastRecordMs = 999, .setsPerRecord = 2},
         1920,
         twoSets},
        {"two sets, the own store",
         {.ownStore = true,
          .repeatLastRecord = 1,
          .rowEndAfterLastRecordMs = 0,
          .setsPerRecord = 2},
         1920,
         twoSets},
        {"sensor mode 1, rows end at the last record's time",
         {.repeatLastRecord = 1, .rowEndAfterLastRecordMs = 0, .senMode = 1},
         1680,
         inTurn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.options);
        const std::vector<std::string> rows = RunOneProduct();
        EXPECT_EQ(rows.size(), c.rows);
        std::vector<std::string> expected;
        for (int file = 0; file < 2; ++file)
            for (int i = 0; i < 120; ++i)
                for (int offset : c.offsets)
                    expected.push_back(Day45(
                        static_cast<uint32_t>((10 + file) * 3600000 + i * 30000 + offset * 1000)));
        EXPECT_EQ(RowBegins(rows), expected);
    }
}

// A next catalogue row that begins after the stop ends the product without opening its files:
// nominal rows at 10:00 and 12:00 (a gap between them) and a stop at 11:30. The first file gives
// its 120 records, 480 rows; the next row begins at 12:00, after the stop, so the second file,
// off line here (its header and data files removed, as no promotion looks past the stop), is
// never opened.
TEST_F(BatchRunTest, ANextRowAfterTheStopIsNotOpened) {
    Write({.nominalRows = true, .fileSpacingHours = 2});
    ASSERT_GE(mission_.files.size(), 4u);
    std::filesystem::remove(mission_.files[2]);
    std::filesystem::remove(mission_.files[3]);
    const std::vector<std::string> rows = RunOneProduct({"-ETime", "2026/045:11:30:00"});
    ASSERT_EQ(rows.size(), 480u);
    EXPECT_EQ(rows.front().substr(0, 21), "2026-045T10:00:00.000");
    EXPECT_EQ(rows.back().substr(0, 21), "2026-045T10:59:30.000");
}

// A catalogue row nested inside the file being read (row 2, 11:00 to 11:30, inside row 1, 10:00
// to 12:00, whose file holds 240 records from 10:00:00 to 11:59:30) ends before the next start
// and is passed over without opening its files, whether they are on line or not (a period from
// 11:40 never brought them on line). From 11:40: records 11:40:00 to 11:59:30 of the first file
// (40, 160 rows), then row 3's file from 12:00 (120 records, 480 rows): 640. The own store's
// look-up at the start gives row 3 at once: 480.
TEST_F(BatchRunTest, ARowEndingBeforeTheNextStartIsPassedOver) {
    struct Case {
        const char *name;
        bool ownStore, filesRemoved;
        size_t rows;
    };
    const Case cases[] = {{"on line", false, false, 640},
                          {"off line", false, true, 640},
                          {"the own store, off line", true, true, 480}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write({.files = 2,
               .fileSpacingHours = 2,
               .firstRowEndMs = 43200000,
               .ownStore = c.ownStore,
               .firstFileRecords = 240,
               .extraRowBeginMs = 39600000,
               .extraRowEndMs = 41400000});
        ASSERT_EQ(mission_.extraRowFiles.size(), 2u);
        if (c.filesRemoved)
            for (const std::string &file : mission_.extraRowFiles)
                std::filesystem::remove(file);
        const std::vector<std::string> rows = RunOneProduct({"-BTime", "2026/045:11:40:00"});
        ASSERT_EQ(rows.size(), c.rows);
        std::vector<std::string> expected;
        for (int i = c.ownStore ? 0 : 200; i < (c.ownStore ? 0 : 240); ++i)
            expected.insert(expected.end(), 4, Day45(static_cast<uint32_t>(36000000 + i * 30000)));
        for (int i = 0; i < 120; ++i)
            expected.insert(expected.end(), 4, Day45(static_cast<uint32_t>(43200000 + i * 30000)));
        EXPECT_EQ(RowBegins(rows), expected);
    }
}

// A file catalogued twice in the own store with one begin: its row of 11:00 to 12:30 and a
// second entry of 11:00 to 11:30. The first file (10:00:00 to 11:59:30, its row to 12:00) gives
// 240 records; after it the walk passes over rows ending before 11:59:30, its last record, and
// takes the entry of 11:00 that ends latest, whichever stands first: the file of 11:00 is
// positioned from 11:59:31.001 and gives its records of 12:00:00 to 12:29:30 (60); then the file
// of 13:00 its 120: 420 records, 1,680 rows (with the short entry first the walk took it, passed
// it over by its end and lost the 60: 1,440). A damaged second entry (ending at 10:30, before its
// begin) standing after the row is left out of the choice: 1,680 (the promotion's look-up over
// the period says on standard error that the store holds it, as it did before).
TEST_F(BatchRunTest, AFileCataloguedTwiceInTheOwnStoreIsConvertedWhole) {
    struct Case {
        const char *name;
        int secondEndMs;
        bool secondLast;
        std::string err;
    };
    const Case cases[] = {{"the short entry first", 41400000, false, ""},
                          {"the short entry last", 41400000, true, ""},
                          {"a damaged entry last", 37800000, true, "end before begin of record 4"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write({.files = 2,
               .fileSpacingHours = 3,
               .firstRowEndMs = 43200000,
               .ownStore = true,
               .firstFileRecords = 240,
               .extraRowBeginMs = 39600000,
               .extraRowEndMs = 45000000,
               .extraRowSecondEndMs = c.secondEndMs,
               .secondEntryLast = c.secondLast});
        const ProgramOutput run = Run();
        EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
        if (c.err.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        const std::map<std::string, ProductText> products = TakeProducts(run);
        ASSERT_EQ(products.size(), 1u) << run.out;
        const std::vector<std::string> rows = CsvRows(products.begin()->second.csv);
        EXPECT_EQ(rows.size(), 1680u);
        std::vector<std::string> expected;
        for (int from : {36000000, 43200000, 46800000})
            for (int i = 0; i < (from == 36000000 ? 240 : from == 43200000 ? 60 : 120); ++i)
                expected.insert(expected.end(), 4, Day45(static_cast<uint32_t>(from + i * 30000)));
        EXPECT_EQ(RowBegins(rows), expected);
    }
}

// A start after the first file's last record (10:59:30) but inside its row (nominal rows, 10:00
// to 11:00) meets the file's next-file indicator: the run goes on with the catalogue's next row,
// its mode twin with it, and converts the second file from 11:00:00:
//   from 10:59:45: the second file, 120 records, 480 rows, named from the start, 20260451059; the
//     same on the own store, and when a loss-of-signal mark follows record 119;
//   from 10:59:45 to 11:00:15: the record of 11:00:00, 4 rows;
//   from 10:59:45 to 10:59:55: the next row begins after the stop: nothing to convert, ended
//     as a period that no row covers;
//   from 10:20:15 with a mark after record 40 (10:20:00, its sample ending at 10:20:01): the
//     positioning steps over the mark to record 41 (10:20:30): records 41 to 119 and the second
//     file, 199 records, 796 rows, 20260451020.
TEST_F(BatchRunTest, AStartAfterAFilesLastRecordGoesOnToTheNextFile) {
    struct Case {
        const char *name;
        SampleOptions options;
        std::vector<std::string> args;
        std::string product;
        int from;  // the first record converted (records of both files counted from 10:00)
        size_t rows;
    };
    const std::vector<std::string> from1059 = {"-BTime", "2026/045:10:59:45"};
    const Case cases[] = {
        {"after the last record", {.nominalRows = true}, from1059, "20260451059FLUXS01", 120, 480},
        {"the own store",
         {.nominalRows = true, .ownStore = true},
         from1059,
         "20260451059FLUXS01",
         120,
         480},
        {"a mark after the last record",
         {.losAfterRecord = 119, .nominalRows = true},
         from1059,
         "20260451059FLUXS01",
         120,
         480},
        {"a stop at 11:00:15",
         {.nominalRows = true},
         {"-BTime", "2026/045:10:59:45", "-ETime", "2026/045:11:00:15"},
         "20260451059FLUXS01",
         120,
         4},
        {"a mark after record 40, a start after it",
         {.losAfterRecord = 40, .nominalRows = true},
         {"-BTime", "2026/045:10:20:15"},
         "20260451020FLUXS01",
         41,
         796},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.options);
        const ProgramOutput run = Run(c.args);
        EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        const std::map<std::string, ProductText> products = TakeProducts(run);
        ASSERT_EQ(products.size(), 1u) << run.out;
        ASSERT_EQ(products.count(c.product), 1u) << run.out;
        const std::vector<std::string> rows = CsvRows(products.at(c.product).csv);
        EXPECT_EQ(rows.size(), c.rows);
        std::vector<std::string> expected;
        for (size_t i = 0; i < c.rows / 4; ++i) {
            const int record = c.from + static_cast<int>(i);
            expected.insert(expected.end(), 4,
                            Day45(static_cast<uint32_t>(36000000 + (record / 120) * 3600000 +
                                                        (record % 120) * 30000)));
        }
        EXPECT_EQ(RowBegins(rows), expected);
    }

    Write({.nominalRows = true});
    const ProgramOutput none = Run({"-BTime", "2026/045:10:59:45", "-ETime", "2026/045:10:59:55"});
    EXPECT_EQ(none.exitStatus, 255) << none.out << none.err;
    EXPECT_EQ(none.out, "SAMPLE.PLX  Database code : No data found in database.\n\n");
    EXPECT_TRUE(Products(none).empty());
}

// The golden product of a small sample (three records per file): the CSV byte for byte, the
// label line for line but for its creation time.
TEST_F(BatchRunTest, SmallSampleMatchesItsGoldenProduct) {
    Write({.recordsPerFile = 3});
    const ProgramOutput run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    ASSERT_EQ(run.out, "The file 20260451000FLUXS01.CSV has been generated.\n");
    const std::string product = mission_.root + "/20260451000FLUXS01";
    CheckProduct(product);
    const std::string golden = std::string(PALLASITE_GOLDEN_DIR) + "/sample_product";
    EXPECT_EQ(ReadFile(product + ".CSV"), ReadFile(golden + ".CSV"));
    ExpectSameLabel(ReadFile(product + ".LBL"), ReadFile(golden + ".LBL"));
}

// Anode 0's flux is 2.5c + 0.5c^2 of its counts c, anode 1's 2.5c: each anode's rows hold its
// own polynomial, although both share every table offset.
TEST_F(BatchRunTest, AnodesWithDifferentFluxPolynomials) {
    Write({.recordsPerFile = 3, .anode0FluxSquare = 0.5f});
    const ProgramOutput run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    ASSERT_EQ(Products(run).size(), 1u) << run.out;
    const std::vector<std::string> rows = CheckProduct(Products(run)[0]);
    ASSERT_EQ(rows.size(), 6u * 4);  // both anodes, scan and mode for 3 records in each file
    int record[2] = {0, 0};
    for (const std::string &row : rows) {
        if (row.find("\"SENSOR\"") == std::string::npos)
            continue;
        const int s = row.find("\"ANODE 1\"") != std::string::npos ? 1 : 0;
        SCOPED_TRACE(row);
        // Fields 7 to 14 hold the eight energy steps' values.
        std::vector<std::string> fields;
        std::istringstream in(row);
        for (std::string f; std::getline(in, f, ',');)
            fields.push_back(f);
        ASSERT_GE(fields.size(), 14u);
        for (int j = 0; j < 8; ++j) {
            const double c = sample::SampleCounts(record[s], s, j);
            // The counts are below 256: every value is a multiple of 0.5 below 33150.5, which
            // the CSV's seven significant digits give exactly.
            const double expected = s == 0 ? 2.5 * c + 0.5 * c * c : 2.5 * c;
            EXPECT_EQ(std::stod(fields[6 + j]), expected)
                << "record " << record[s] << " step " << j;
        }
        ++record[s];
    }
    EXPECT_EQ(record[0], 6);
    EXPECT_EQ(record[1], 6);
}

TEST_F(BatchRunTest, RunFailuresPrintTheirMessageAndEndWithMinusOne) {
    struct Case {
        std::string name;
        SampleOptions options;
        std::function<void(std::string &)> change;  // of the document's text, before the run
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no items",
         {},
         [](std::string &text) {
             const size_t items = text.find("NUM_SOURCES_DEFINED");
             const size_t flags = text.find("ALL_SENSOR_FLAG");
             text.replace(items, flags - items, "NUM_SOURCES_DEFINED 0\n");
         },
         {},
         "SAMPLE.PLX  create_PDS_data(): No data items to process.\n\n"},
        {"mixed source kinds",
         {.scfSensor = true},
         [](std::string &text) {
             const size_t second = text.rfind("DATA_ATTRIBUTES_V3");
             std::string block = text.substr(second, text.find("ALL_SENSOR_FLAG") - second);
             block.replace(block.find("PIDF_SENSOR 1"), 13, "PIDF_SENSOR 2");
             text.insert(text.find("ALL_SENSOR_FLAG"), block);
             text.replace(text.find("NUM_SOURCES_DEFINED 2"), 21, "NUM_SOURCES_DEFINED 3");
         },
         {},
         "SAMPLE.PLX  create_PDS_data(): Mixture of SCF and ORVE data not allowed.\n\n"},
        {"a period without data",
         {},
         nullptr,
         {"-BTime", "2026/046:10:00:00", "-ETime", "2026/046:11:00:00"},
         "SAMPLE.PLX  Database code : No data found in database.\n\n"},
        // A damaged file, not an empty period: the first record's time is 0xFFFFFFFF ms.
        {"a record time that is not a millisecond of day",
         {.badTimeRecord = 0},
         nullptr,
         {},
         "SAMPLE.PLX  BAD DATA RECORD READ FROM FILE - THE RECORD TIME IS NOT A MILLISECOND OF "
         "THE DAY OR OF ITS LEAP SECOND.\n\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.options);
        if (c.change) {
            std::string text = ReadFile(mission_.document);
            c.change(text);
            WriteFile(mission_.document, text);
        }
        const ProgramOutput run = Run(c.args);
        EXPECT_EQ(run.exitStatus, 255) << run.out << run.err;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        // The message is the whole report: nothing is looked for that the sample does not have
        // (a promotion server, a description of another period).
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(Products(run).empty()) << run.out;
        EXPECT_EQ(std::filesystem::exists(mission_.root + "/SAMPLE.PLX"), true);
    }
}

// Records begin 250 ns into their millisecond; the stop time reaches the record at 10:05:00 to
// the nanosecond or stops one nanosecond short of it.
TEST_F(BatchRunTest, RecordAtTheStopTimeToTheNanosecond) {
    struct Case {
        int residual;
        std::string lastRecord;
    };
    for (const Case &c : {Case{250, "2026-045T10:05:00.000"}, Case{249, "2026-045T10:04:30.000"}}) {
        SCOPED_TRACE(c.residual);
        Write({.nanoseconds = 250});
        std::string text = ReadFile(mission_.document);
        const size_t stop = text.find("    STOP_TIME ");
        const size_t end = text.find("END\n", stop);
        text.replace(stop, end - stop,
                     "    STOP_TIME 2026045 10 05 00 36300\n"
                     "    STOP_TIME_SECONDS_RESIDUAL Nanoseconds " +
                         std::to_string(c.residual) +
                         "\n"
                         "    STOP_TIME_RESIDUAL_UNIT Nanoseconds 0\n");
        WriteFile(mission_.document, text);
        const ProgramOutput run = Run();
        ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
        ASSERT_EQ(Products(run).size(), 1u) << run.out;
        const std::vector<std::string> rows = CheckProduct(Products(run)[0]);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().substr(0, c.lastRecord.size()), c.lastRecord);
    }
}

// A loss of signal moves the run on to the data after it: record 41 (10:20:30) follows the mark
// in the file and is converted next. Every record of both files is converted.
TEST_F(BatchRunTest, LossOfSignalInTheMiddleConvertsTheDataAfterIt) {
    Write({.losAfterRecord = 40});
    const ProgramOutput run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    ASSERT_EQ(Products(run).size(), 1u) << run.out;
    const std::vector<std::string> rows = CheckProduct(Products(run)[0]);
    // 2 files x 120 records, each with the sensor rows of both anodes, the scan and the mode.
    ASSERT_EQ(rows.size(), 240u * 4);
    std::string all;
    for (const std::string &row : rows)
        all += row + "\n";
    EXPECT_NE(all.find("2026-045T10:20:00.000"), std::string::npos);  // record 40
    EXPECT_NE(all.find("2026-045T10:20:30.000"), std::string::npos);  // record 41
    EXPECT_EQ(rows.back().substr(0, 21), "2026-045T11:59:30.000");
}

// A full disk under either product file: the run says which write failed, ends with -1 and
// leaves neither file (the link the file was written through included).
TEST_F(BatchRunTest, FailedWriteRemovesTheProductAndEndsWithMinusOne) {
    struct Case {
        const char *fullFile;
        const char *message;
    } cases[] = {
        {".CSV", "SAMPLE.PLX  PLX_create_PDS_format_ORVE_data_file (): Error writing PDS "
                 "compliant CSV format file.\n\n"},
        {".LBL", "SAMPLE.PLX  PLX_create_PDS_label_file (): Error writing PDS compliant LBL "
                 "format file.\n\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fullFile);
        Write();
        const ProgramOutput first = Run();
        ASSERT_EQ(first.exitStatus, 0) << first.out << first.err;
        ASSERT_EQ(Products(first).size(), 1u);
        const std::string product = Products(first)[0];
        std::filesystem::remove(product + ".CSV");
        std::filesystem::remove(product + ".LBL");
        ASSERT_EQ(::symlink("/dev/full", (product + c.fullFile).c_str()), 0);

        const ProgramOutput full = Run();
        EXPECT_EQ(full.exitStatus, 255) << full.out << full.err;
        EXPECT_NE(full.out.find(c.message), std::string::npos) << full.out;
        EXPECT_TRUE(Products(full).empty());
        EXPECT_FALSE(std::filesystem::is_symlink(product + ".CSV"));
        EXPECT_FALSE(std::filesystem::is_symlink(product + ".LBL"));
        EXPECT_FALSE(PathExists(product + ".CSV"));
        EXPECT_FALSE(PathExists(product + ".LBL"));
    }
}

TEST_F(BatchRunTest, ChangeOfSamplesContinuesInASecondProduct) {
    Write({.secondFileSteps = 4});
    const ProgramOutput run = Run();
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    // The continuation run announces its product before the first run ends.
    std::vector<std::string> products = Products(run);
    ASSERT_EQ(products.size(), 2u) << run.out;
    std::sort(products.begin(), products.end());
    EXPECT_NE(products[0], products[1]);
    for (const std::string &product : products)
        CheckProduct(product);
    EXPECT_EQ(LabelNumber(ReadFile(products[0] + ".LBL"), "ITEMS"), 8) << run.out;
    EXPECT_EQ(LabelNumber(ReadFile(products[1] + ".LBL"), "ITEMS"), 4) << run.out;
}

// The continuation run fails: the program is started under the name of a stand-in that exits
// with 3 without reading the answer file, or that damages it and runs the program on it, which
// refuses it (255). The first product stays complete, the run tells that the rest of the period
// is missing after announcing the product and ends with a status of its own, 5, and the answer
// file the child left is removed.
TEST_F(BatchRunTest, FailedContinuationEndsTheRunWithStatusFive) {
    struct Case {
        const char *what;
        std::string script;  // after the line that logs the arguments
    };
    const Case cases[] = {
        {"never reads it", "exit 3\n"},
        {"fails while reading it",
         "printf 'DAMAGED\\n' > \"$2\"\nexec '" + std::string(PALLASITE_PROGRAM) + "' \"$@\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Write({.secondFileSteps = 4});
        const std::string child = dir_.file("child"), log = dir_.file("child.log");
        WriteFile(child, "#!/bin/sh\necho \"$@\" > '" + log + "'\n" + c.script);
        std::filesystem::permissions(child, std::filesystem::perms::owner_all);
        const ProgramOutput run = Run({}, child);
        EXPECT_EQ(run.exitStatus, 5) << run.out << run.err;
        EXPECT_EQ(ReadFile(log).substr(0, 7), "-FName ");
        const std::vector<std::string> products = Products(run);
        ASSERT_EQ(products.size(), 1u) << run.out;
        CheckProduct(products[0]);
        EXPECT_EQ(LabelNumber(ReadFile(products[0] + ".LBL"), "ITEMS"), 8);
        const size_t notice = run.out.find(
            "the run that was to convert the rest of the period could not be started or "
            "failed.\n");
        ASSERT_NE(notice, std::string::npos) << run.out;
        EXPECT_GT(notice, run.out.find("has been generated."));
        EXPECT_EQ(AnswerFiles(), std::vector<std::string>{});
    }
}

// A continuation goes on after what its run has converted, and a changed record's time moves it
// only inside the record's own row. The run is started under a stand-in that logs each start and
// runs the program under its own name (refusing after three starts, so that a chain that does
// not end is counted, not run): one chained run each. The sample's records are 30 s apart, each sample lasting 1 s; the
// first file's row ends at 10:59:31.
//   A mark after record 40 and record 41 dated 10:05:00 (or 00:00:01, a reset clock, or 09:00),
//     holding four steps where the records before hold eight: the chained run would start at
//     10:05:00, before the latest sample end converted, record 40's 10:20:01; it starts at
//     10:20:01.001 (20260451020) and record 41, which positioning by time cannot reach, is left
//     out with a word on standard error naming the latest time converted (10:20:01.000) and the
//     start: records 0-40 (164 rows), then 42-119 and the second file (78 + 120 = 198 records,
//     792 rows). The same without the mark. With a stop at 10:20:01 that start lies past the
//     stop: no chained run, and record 41 is named as left out with the records before it.
//   Record 30 dated 10:45, inside its row, and an undamaged change at record 41 (10:20:30):
//     record 30's sample end, 10:45:01.000, is the latest time converted, so the chained run
//     starts at 10:45:01.001 (20260451045) with record 91 (10:45:30); records 41 to 90 are in
//     no product and the message says so: 164 + 596 (records 91-119 and the second file, 149).
//   Record 41 dated 18:30 or 11:30 (a stop at 23:00) begins after its row's end: the chained run
//     starts at the row's end + 1 ms, 10:59:31.001 (20260451059), and converts the second file:
//     164 + 480.
//   Record 30 dated 18:30 and a second file of four steps (a stop at 23:00): record 30 lies
//     outside its row and does not count as converted; the chained run starts at the second
//     file's first record, 11:00 (20260451100): 480 + 480.
//   Nominal rows (10:00 to 11:00) and record 119 changed, dated 10:05: the chained run starts
//     after record 118's sample, at 10:59:01.001 (20260451059), inside the first row but after
//     its last record; it goes on to the second file: 476 + 480.
//   The first row ending at 10:20:00.500, inside its file's data, with a change at record 41
//     (10:20:30) and a start at 10:20:00: record 41 lies after its row's end, so the chained
//     run would start at 10:20:00.501; that is not later than record 40's sample end,
//     10:20:01.000, the latest time converted, so it moves to 10:20:01.001 and, in the open
//     product's minute, on to 10:21:00 (20260451021). Record 41 is later than 10:20:01.000, so
//     the message says only that it and the records after it dated before 10:21:00 are left
//     out (before: that it was not later than 10:20:01.000). The chained run's look-up passes
//     over the first row, which ends before 10:21:00, and converts the second file: 4 + 480.
//     With a stop at 10:20:59 that start lies past the stop: no chained run, and the message
//     ends after the span.
//   Undamaged changes: a change at record 41 (10:20:30), with a mark after record 40 or without:
//     164 + 796 (records 41-119 and the second file, 199 records); records 1 s apart, each
//     beginning where the one before ends, with a change at record 100 (10:01:40, where record
//     99's sample ends): the chained run starts at 10:01:40.001 (20260451001) and positioning
//     takes record 100, whose sample ends after it: 400 + 560 (records 100-119 and the second
//     file, 140 records), each record once.
TEST_F(BatchRunTest, AContinuationStartsAfterWhatItsRunConverted) {
    // A product's records: those of the first file from `from` to before `to`, then the second
    // file's when `second`.
    struct Part {
        std::string name;
        int from, to;
        bool second;
    };
    struct Case {
        const char *name;
        SampleOptions options;
        std::vector<std::string> args;
        std::vector<Part> parts;
        std::string warning;  // "" when nothing is left out
        size_t chained = 1;   // chained runs started
    };
    const std::vector<std::string> to23 = {"-ETime", "2026/045:23:00:00"};
    const auto changedAt41 = [](int los, uint32_t dated) {
        return SampleOptions{.losAfterRecord = los,
                             .redatedRecord = 41,
                             .redatedMs = dated,
                             .secondFileSteps = 4,
                             .stepsChangeAtRecord = 41};
    };
    const std::vector<Part> leftOut = {{"20260451000FLUXS01", 0, 41, false},
                                       {"20260451020FLUXS01", 42, 120, true}};
    const auto warning = [](const std::string &record,
                            const std::string &converted = "2026-045T10:20:01.000",
                            const std::string &from = "2026-045T10:20:01.001") {
        return "The record of " + record +
               ", whose number of data samples changed, is not later than " + converted +
               ", the latest time already converted; it and the records after it dated before " +
               from + " are left out; the rest of the period is converted from " + from + ".\n";
    };
    const std::vector<Part> secondFile = {{"20260451000FLUXS01", 0, 41, false},
                                          {"20260451059FLUXS01", 0, 0, true}};
    const Case cases[] = {
        {"a mark, record 41 dated 10:05", changedAt41(40, 36300000), {}, leftOut,
         warning("2026-045T10:05:00.000")},
        {"record 41 dated 10:05", changedAt41(-1, 36300000), {}, leftOut,
         warning("2026-045T10:05:00.000")},
        {"a mark, record 41 dated 00:00:01", changedAt41(40, 1000), {}, leftOut,
         warning("2026-045T00:00:01.000")},
        {"record 41 dated 09:00", changedAt41(-1, 32400000), {}, leftOut,
         warning("2026-045T09:00:00.000")},
        {"record 41 dated 10:05, a stop at 10:20:01",
         changedAt41(-1, 36300000),
         {"-ETime", "2026/045:10:20:01"},
         {{"20260451000FLUXS01", 0, 41, false}},
         "The record of 2026-045T10:05:00.000, whose number of data samples changed, is not later "
         "than 2026-045T10:20:01.000, the latest time already converted; it and the records after "
         "it dated before 2026-045T10:20:01.001 are left out.\n",
         0},
        {"a mark, record 41 dated 18:30", changedAt41(40, 66600000), to23, secondFile, ""},
        {"a mark, record 41 dated 11:30", changedAt41(40, 41400000), to23, secondFile, ""},
        {"record 30 dated 18:30, a second file of four steps",
         {.redatedRecord = 30, .redatedMs = 66600000, .secondFileSteps = 4},
         to23,
         {{"20260451000FLUXS01", 0, 120, false}, {"20260451100FLUXS01", 0, 0, true}},
         ""},
        {"a mark, a change at record 41",
         {.losAfterRecord = 40, .secondFileSteps = 4, .stepsChangeAtRecord = 41},
         {},
         {{"20260451000FLUXS01", 0, 41, false}, {"20260451020FLUXS01", 41, 120, true}},
         ""},
        {"a change at record 41",
         {.secondFileSteps = 4, .stepsChangeAtRecord = 41},
         {},
         {{"20260451000FLUXS01", 0, 41, false}, {"20260451020FLUXS01", 41, 120, true}},
         ""},
        {"nominal rows, record 119 changed and dated 10:05",
         {.redatedRecord = 119,
          .redatedMs = 36300000,
          .nominalRows = true,
          .secondFileSteps = 4,
          .stepsChangeAtRecord = 119},
         {},
         {{"20260451000FLUXS01", 0, 119, false}, {"20260451059FLUXS01", 0, 0, true}},
         warning("2026-045T10:05:00.000", "2026-045T10:59:01.000", "2026-045T10:59:01.001")},
        {"record 30 dated 10:45, a change at record 41",
         {.redatedRecord = 30,
          .redatedMs = 38700000,
          .secondFileSteps = 4,
          .stepsChangeAtRecord = 41},
         {},
         {{"20260451000FLUXS01", 0, 41, false}, {"20260451045FLUXS01", 91, 120, true}},
         warning("2026-045T10:20:30.000", "2026-045T10:45:01.000", "2026-045T10:45:01.001")},
        {"the first row ending at 10:20:00.500, a change at record 41, from 10:20:00",
         {.secondFileSteps = 4, .stepsChangeAtRecord = 41, .firstRowEndMs = 37200500},
         {"-BTime", "2026/045:10:20:00"},
         {{"20260451020FLUXS01", 40, 41, false}, {"20260451021FLUXS01", 0, 0, true}},
         "The record of 2026-045T10:20:30.000, whose number of data samples changed, and the "
         "records after it dated before 2026-045T10:21:00.000 are left out; the rest of the "
         "period is converted from 2026-045T10:21:00.000.\n"},
        {"the first row ending at 10:20:00.500, a change at record 41, from 10:20:00 to 10:20:59",
         {.secondFileSteps = 4, .stepsChangeAtRecord = 41, .firstRowEndMs = 37200500},
         {"-BTime", "2026/045:10:20:00", "-ETime", "2026/045:10:20:59"},
         {{"20260451020FLUXS01", 40, 41, false}},
         "The record of 2026-045T10:20:30.000, whose number of data samples changed, and the "
         "records after it dated before 2026-045T10:21:00.000 are left out.\n",
         0},
        {"records 1 s apart, a change at record 100",
         {.recordSpacingMs = 1000, .secondFileSteps = 4, .stepsChangeAtRecord = 100},
         {},
         {{"20260451000FLUXS01", 0, 100, false}, {"20260451001FLUXS01", 100, 120, true}},
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.options);
        const std::string log = dir_.file("child.log");
        const ProgramOutput run = Run(c.args, ChainStandIn(log));
        EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
        EXPECT_EQ(run.err, c.warning);
        EXPECT_EQ(Lines(ReadFile(log)).size(), c.chained) << "chained runs started";
        const std::map<std::string, ProductText> products = TakeProducts(run);
        ASSERT_EQ(products.size(), c.parts.size()) << run.out;
        for (const Part &part : c.parts) {
            SCOPED_TRACE(part.name);
            ASSERT_EQ(products.count(part.name), 1u) << run.out;
            // Every record's begin as it carries it, four rows each, in the files' order.
            std::vector<std::string> expected;
            const int spacing = c.options.recordSpacingMs;
            for (int i = part.from; i < part.to; ++i)
                expected.insert(expected.end(), 4,
                                Day45(i == c.options.redatedRecord
                                          ? c.options.redatedMs
                                          : static_cast<uint32_t>(36000000 + i * spacing)));
            for (int i = 0; part.second && i < 120; ++i)
                expected.insert(expected.end(), 4,
                                Day45(static_cast<uint32_t>(39600000 + i * spacing)));
            EXPECT_EQ(RowBegins(CsvRows(products.at(part.name).csv)), expected);
        }
        EXPECT_EQ(AnswerFiles(), std::vector<std::string>{});
    }
}

// A change of samples per record inside a catalogue row whose end lies before its own begin
// starts one chained run, after what its run converted there. Files of 120 records 30 s apart
// (each sample lasting 1 s), rows ending a second after the last record, but the second file's,
// catalogued from its begin to 10:30; that file's records hold four steps from its record 60
// on. Such a row has no end to trust: every record of it counts as inside it, so its records
// converted bound the chained run's start, which is that of the changed record (the minute
// differs from the run's own). The chained run's look-up does not match the damaged row (it
// begins before the start and ends before it), so that row's records from the change on are in
// no product:
//   three hourly files (10:00, 11:00, 12:00): the first file and the second's records 0 to 59
//     (180 records, 720 rows), then from 11:30 the third file (480): 1,200 rows in two starts
//     (before: taken for records dated after their row's end, the second file's records did not
//     count as converted and the change started each chained run at the row's end + 1 ms, moved
//     past what was converted and by the product's name to the next minute, to find the second
//     file again: four starts, 1,680 rows, records 11:00 to 11:29:30 written three times);
//   the first file ending at 10:49:30 (100 records): 640 + 480 (before: a start a minute up to
//     11:00, the same records written over and over);
//   two files, the second at 13:00 (catalogued 13:00 to 10:30): 480 + 240 rows, then the chained
//     run from 13:30 finds no row and ends with "No data found", and the run with 5; the same
//     from 11:00: the second file's 60 records, 240 rows.
TEST_F(BatchRunTest, AChangeInsideARowEndingBeforeItsBeginIsContinuedOnce) {
    // Records `from` to before `to` of the file that begins at `begin` (ms of day 45).
    struct Span {
        int begin, from, to;
    };
    struct Case {
        const char *name;
        SampleOptions options;
        std::vector<std::string> args;
        std::map<std::string, std::vector<Span>> products;
        int exitStatus;
    };
    const auto damaged = [](int files, int spacing, int firstRecords) {
        return SampleOptions{.files = files,
                             .secondFileSteps = 4,
                             .stepsChangeAtRecord = 60,
                             .stepsChangeFile = 1,
                             .fileSpacingHours = spacing,
                             .rowEndFile = 1,
                             .rowEndFileMs = 37800000,
                             .firstFileRecords = firstRecords};
    };
    const Case cases[] = {
        {"three hourly files",
         damaged(3, 1, -1),
         {},
         {{"20260451000FLUXS01", {{36000000, 0, 120}, {39600000, 0, 60}}},
          {"20260451130FLUXS01", {{43200000, 0, 120}}}},
         0},
        {"the first file ending at 10:49:30",
         damaged(3, 1, 100),
         {},
         {{"20260451000FLUXS01", {{36000000, 0, 100}, {39600000, 0, 60}}},
          {"20260451130FLUXS01", {{43200000, 0, 120}}}},
         0},
        {"a gap of two hours",
         damaged(2, 3, -1),
         {},
         {{"20260451000FLUXS01", {{36000000, 0, 120}, {46800000, 0, 60}}}},
         5},
        {"a gap of two hours, from 11:00",
         damaged(2, 3, -1),
         {"-BTime", "2026/045:11:00:00"},
         {{"20260451100FLUXS01", {{46800000, 0, 60}}}},
         5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.options);
        const std::string log = dir_.file("child.log");
        const ProgramOutput run = Run(c.args, ChainStandIn(log));
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Lines(ReadFile(log)).size(), 1u) << "chained runs started";
        if (c.exitStatus != 0) {
            EXPECT_NE(run.out.find("Database code : No data found in database."),
                      std::string::npos)
                << run.out;
        }
        const std::map<std::string, ProductText> products = TakeProducts(run);
        ASSERT_EQ(products.size(), c.products.size()) << run.out;
        for (const auto &[name, spans] : c.products) {
            SCOPED_TRACE(name);
            ASSERT_EQ(products.count(name), 1u) << run.out;
            std::vector<std::string> expected;
            for (const Span &span : spans)
                for (int i = span.from; i < span.to; ++i)
                    expected.insert(expected.end(), 4,
                                    Day45(static_cast<uint32_t>(span.begin + i * 30000)));
            EXPECT_EQ(RowBegins(CsvRows(products.at(name).csv)), expected);
        }
        EXPECT_EQ(AnswerFiles(), std::vector<std::string>{});
    }
}

// Fixed-point values have as many integer digits as their magnitude, so the label counts what
// was written. The flux is 2.5 c x scale of counts c up to 192 (record 0, anode 1, step 4:
// 60 x 3 + 12):
//   scale -1e6, down to -480000000: "%10.4f" writes 1 + 9 + 1 + 4 = 15 bytes, "%10.3f" 14,
//     "%.0f" 10, "%13.6e" 13, I6 10;
//   scale -4e35, down to about -1.92e38 (39 integer digits): G10.4 1 + 39 + 1 + 4 = 45, F10.3
//     44, F.0 40, E13.6 13, I6 -2147483648 (11).
// ITEM_BYTES w is the larger of that and the rule (G10.4 4 + 8 = 12, F10.3 3 + 12 = 15, F.0
// 12, E13.6 14, I6 12); VALUES BYTES 8 w + 7 and ROW_BYTES 8 w + 7 + 168 + w + 1 (the quality
// column) = 9 w + 176. Every value, values field and row fits; the E13.6 label is the golden one.
TEST_F(BatchRunTest, LabelByteCountsHoldLargeFixedPointValues) {
    struct Case {
        float scale;
        const char *format;
        unsigned long item_bytes;
    };
    const Case cases[] = {
        {-1e6f, "G10.4", 15},  {-1e6f, "F10.3", 15},  {-1e6f, "F.0", 12},  {-1e6f, "E13.6", 14},
        {-1e6f, "I6", 12},     {-4e35f, "G10.4", 45}, {-4e35f, "F10.3", 44}, {-4e35f, "F.0", 40},
        {-4e35f, "E13.6", 14}, {-4e35f, "I6", 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " x " + std::to_string(c.scale));
        Write({.recordsPerFile = 3, .fluxScale = c.scale});
        std::string text = ReadFile(mission_.document);
        const std::string format = "DATA_FORMAT E13.6";
        text.replace(text.find(format), format.size(), std::string("DATA_FORMAT ") + c.format);
        WriteFile(mission_.document, text);
        const ProgramOutput run = Run();
        ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
        ASSERT_EQ(Products(run).size(), 1u) << run.out;
        const std::string product = Products(run)[0];
        const std::vector<std::string> rows = CheckProduct(product);
        ASSERT_EQ(rows.size(), 6u * 4);
        OdlLabel label;
        std::string error;
        ASSERT_TRUE(ParseOdl(ReadFile(product + ".LBL"), &label, &error)) << error;
        const unsigned long item_bytes =
            std::stoul(label.Find("SPREADSHEET/FIELD", "ITEM_BYTES").at(0));
        const unsigned long values_bytes =
            std::stoul(label.Find("SPREADSHEET/FIELD", "BYTES").at(6));
        const unsigned long row_bytes = std::stoul(label.Find("SPREADSHEET", "ROW_BYTES").at(0));
        EXPECT_EQ(item_bytes, c.item_bytes);
        EXPECT_EQ(values_bytes, 8 * c.item_bytes + 7);
        EXPECT_EQ(row_bytes, 9 * c.item_bytes + 176);
        size_t widest = 0;
        for (const std::string &row : rows) {
            std::vector<std::string> fields;
            std::istringstream in(row);
            for (std::string f; std::getline(in, f, ',');)
                fields.push_back(f);
            ASSERT_GE(fields.size(), 14u) << row;
            std::string values;
            for (size_t i = 6; i < 14; ++i) {
                EXPECT_LE(fields[i].size(), item_bytes) << fields[i];
                widest = std::max(widest, fields[i].size());
                values += (i > 6 ? "," : "") + fields[i];
            }
            EXPECT_LE(values.size(), values_bytes) << values;
            EXPECT_LE(row.size() + 2, row_bytes) << row;
        }
        // Where the rule is too small, the widest value is what it grew to.
        if (c.item_bytes > 15) {
            EXPECT_EQ(widest, c.item_bytes);
        }
        if (std::string(c.format) == "E13.6")
            ExpectSameLabel(ReadFile(product + ".LBL"),
                            ReadFile(std::string(PALLASITE_GOLDEN_DIR) + "/sample_product.LBL"));
    }
}

// Two runs give the same products, byte for byte but for the labels' creation times.
void ExpectSameProducts(const std::map<std::string, ProductText> &got,
                        const std::map<std::string, ProductText> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (const auto &[name, product] : want) {
        SCOPED_TRACE(name);
        ASSERT_EQ(got.count(name), 1u);
        EXPECT_EQ(got.at(name).csv, product.csv);
        ExpectSameLabel(got.at(name).label, product.label);
    }
}

// Runs the mission once per set of arguments: each run ends with status 0, nothing on standard
// error, and the products named with their row counts; every run's products equal the first's,
// byte for byte but for the labels' creation times.
void BatchRunTest::ExpectSameProductsFromEach(const std::vector<std::vector<std::string>> &runs,
                                              const std::map<std::string, size_t> &rows) {
    std::map<std::string, ProductText> first;
    for (const std::vector<std::string> &args : runs) {
        SCOPED_TRACE(args.back());
        const ProgramOutput run = Run(args);
        ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        const std::map<std::string, ProductText> products = TakeProducts(run);
        ASSERT_EQ(products.size(), rows.size()) << run.out;
        for (const auto &[name, count] : rows) {
            ASSERT_EQ(products.count(name), 1u) << name << "\n" << run.out;
            EXPECT_EQ(products.at(name).rows, count) << name;
        }
        if (first.empty())
            first = products;
        else
            ExpectSameProducts(products, first);
    }
}

// The samples per record change in the start's own minute (record 1 at 10:00:30 holds four
// steps where record 0 holds eight): the rest of the period goes to a product of its own from
// the next whole minute. A start given as hour 34 of the day before is the same instant as
// 10:00 of day 45 and gives the same two products: 20260451000FLUXS01 (record 0: 4 rows) and
// 20260451001FLUXS01 (record 2 at 10:01:00 and the second file's three records: 4 x 4 = 16).
TEST_F(BatchRunTest, AContinuationFromAStartPastMidnightGetsAProductOfItsOwn) {
    Write({.recordsPerFile = 3, .secondFileSteps = 4, .stepsChangeAtRecord = 1});
    ExpectSameProductsFromEach({{"-BTime", "2026/045:10:00:00"}, {"-BTime", "2026/044:34:00:00"}},
                               {{"20260451000FLUXS01", 4}, {"20260451001FLUXS01", 16}});
}

// The samples per record change between the files (11:00:00). A stop given past the day (35:00
// of day 45 is 11:00 of day 46) reaches the continuation as a stop its document reader takes,
// and gives the products a stop of 24:00 gives: 20260451000FLUXS01 (the first file's three
// records: 12 rows) and 20260451100FLUXS01 (the second's: 12 rows).
TEST_F(BatchRunTest, AStopPastTheDayReachesTheContinuation) {
    Write({.recordsPerFile = 3, .secondFileSteps = 4});
    ExpectSameProductsFromEach({{"-ETime", "2026/045:24:00:00"}, {"-ETime", "2026/045:35:00:00"}},
                               {{"20260451000FLUXS01", 12}, {"20260451100FLUXS01", 12}});
}

}  // namespace
}  // namespace pallasite::testing
