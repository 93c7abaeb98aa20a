// A whole conversion run of a small sample mission (two files of three records, the sample's
// document) whose first HEADER and DATA file come from the input: two bytes (big-endian) give the
// HEADER file's length, the HEADER file follows and the rest is the DATA file. The catalogue,
// the descriptions and the second file stay as written, so the run goes through the catalogue
// look-up, positioning, the playback loop, the next-file step and the VIDF refresh on the
// input's records.
//
// Beyond "no crash" every run must end within its bound (a watchdog aborts a run still going
// after kBoundSeconds, and no run writes more rows than one pass over the files' records gives),
// and either fail with a status and leave no product, or leave a product whose label's
// FILE_RECORDS and ROWS count the CSV's rows, each row holding the label's fields and no more
// than ROW_BYTES bytes with its CR LF.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "conversion_fixture.h"
#include "convert/continuation.h"
#include "convert/csv_writer.h"
#include "convert/pallasite_error.h"
#include "convert/pallasitedata.h"
#include "convert/run.h"
#include "describe/vidf_testing.h"
#include "fuzz_input.h"
#include "orve/orve_testing.h"
#include "promote/promote_testing.h"
#include "sample_mission.h"
#include "test_env.h"

namespace {

using pallasite::sample::SampleMission;

constexpr int kBoundSeconds = 5;
// Rows the sample's document writes per chunk: both anodes, the scan and the mode.
constexpr size_t kRowsPerRecord = 4;
// The sample's data record size: one sensor set, so at most one chunk, per record.
constexpr off_t kRecordBytes = 64;

[[noreturn]] void Fail(const std::string &what) {
    std::fprintf(stderr, "fuzz_conversion: %s\n", what.c_str());
    std::abort();
}

struct Mission {
    SampleMission written;
    std::string work;  // where the products land
};

void SetEnv(const char *name, const std::string &value) {
    ::setenv(name, value.c_str(), 1);
}

// The sample mission, the environment that points at it and the loaded configuration, made once.
const Mission &TheMission() {
    static const Mission mission = [] {
        // Absolute: the scratch directory may be named relative to the fuzzer's directory.
        const std::string scratch = std::filesystem::absolute(pallasite::fuzz::ScratchDir());
        Mission m;
        m.written =
            pallasite::sample::WriteSampleMission(scratch + "/mission", {.recordsPerFile = 3});
        m.work = scratch + "/work";
        for (const std::string &dir : {m.work, scratch + "/home", scratch + "/tmp"})
            ::mkdir(dir.c_str(), 0755);
        for (const char *name : {"QUARN_CONFIG", "QUARN_DB_TYPE", "QUARN_DATA", "QUARN_DB_NAME"})
            ::unsetenv(name);
        SetEnv("QUARN_HOME", m.written.quarnHome);
        SetEnv("HOME", scratch + "/home");
        SetEnv("TEMP", scratch + "/tmp");
        CfgInit();
        dbInitialize();
        // A change of samples per record starts a continuation run: a program that does nothing.
        SetContinuationProgramForTesting("true");
        SetAtProgramForTesting("true");
        SetRunDialogs({[](int, const std::string &, const std::string &) {},
                       [](const std::string &) { return true; }});
        return m;
    }();
    return mission;
}

// The run's products land in the working directory: the work directory for the time of the run,
// and the caller's again afterwards (the fuzzer's own paths may be relative).
class InDirectory {
  public:
    explicit InDirectory(const std::string &dir) : back_(::open(".", O_RDONLY | O_DIRECTORY)) {
        if (back_ < 0 || ::chdir(dir.c_str()) != 0)
            Fail("cannot enter " + dir);
    }
    ~InDirectory() {
        if (::fchdir(back_) != 0)
            Fail("cannot go back to the working directory");
        ::close(back_);
    }
    InDirectory(const InDirectory &) = delete;
    InDirectory &operator=(const InDirectory &) = delete;

  private:
    int back_;
};

// Aborts the process when the run it watches has not ended after kBoundSeconds.
class Watchdog {
  public:
    Watchdog()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(kBoundSeconds),
                                  [this] { return ended_; }))
                  Fail("the run did not end within " + std::to_string(kBoundSeconds) + " s");
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool ended_ = false;
    std::thread thread_;
};

std::string ReadAll(const std::string &path) {
    std::string bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

off_t FileSize(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// The files the run left in the work directory, removed.
std::vector<std::string> TakeProducts(const std::string &work) {
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(work.c_str())) {
        while (const dirent *e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

// The number that the label gives for a keyword (-1 when none).
long LabelNumber(const std::string &label, const std::string &keyword) {
    const std::string value = pallasite::testing::LabelValue(label, keyword);
    char *end = nullptr;
    const long n = std::strtol(value.c_str(), &end, 10);
    return end != value.c_str() && n >= 0 ? n : -1;
}

// The product's label against its CSV: rows, fields and row lengths. Returns the row count.
size_t CheckProduct(const std::string &csv, const std::string &label) {
    const long fields = LabelNumber(label, "FIELDS");
    const long items = LabelNumber(label, "ITEMS");
    const long row_bytes = LabelNumber(label, "ROW_BYTES");
    if (fields < 7 || items < 1 || row_bytes < 1)
        Fail("the label lacks FIELDS, ITEMS or ROW_BYTES");
    size_t rows = 0, start = 0;
    while (start < csv.size()) {
        const size_t end = csv.find("\r\n", start);
        if (end == std::string::npos)
            Fail("a CSV row without CR LF");
        const std::string row = csv.substr(start, end - start);
        if (static_cast<long>(pallasite::testing::CsvFieldCount(row)) != fields - 1 + items)
            Fail("a row with another number of fields than the label's: " + row);
        if (static_cast<long>(row.size() + 2) > row_bytes)
            Fail("a row longer than ROW_BYTES: " + row);
        ++rows;
        start = end + 2;
    }
    if (LabelNumber(label, "FILE_RECORDS") != static_cast<long>(rows) ||
        LabelNumber(label, "ROWS") != static_cast<long>(rows))
        Fail("FILE_RECORDS or ROWS differ from the CSV's " + std::to_string(rows) + " rows");
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    const Mission &mission = TheMission();
    const size_t header_len = (size_t{data[0]} << 8) | data[1];
    const size_t rest = size - 2;
    const size_t h = header_len < rest ? header_len : rest;
    // The first file's HEADER and DATA files (the writer lists H, D, V.v3 per file).
    const std::vector<std::string> &files = mission.written.files;
    pallasite::testing::WriteFile(files[0], std::string(pallasite::fuzz::InputText(data + 2, h)));
    pallasite::testing::WriteFile(files[1],
                                  std::string(pallasite::fuzz::InputText(data + 2 + h, rest - h)));

    // The PIDF stays loaded: the input does not change it.
    OrveResetForTesting();
    ResetVIDFForTesting();
    PromoteResetForTesting();
    ClearContinuationFailed();
    ResetCsvOutput();
    auto doc = std::make_unique<Pallasitedata>();
    {
        std::unique_ptr<FILE, int (*)(FILE *)> in(std::fopen(mission.written.document.c_str(), "r"),
                                                  &std::fclose);
        if (!in || doc->read(in.get(), mission.written.document.c_str()) != 1)
            Fail("the sample's document cannot be read");
    }
    doc->setPath(mission.written.document.c_str());
    doc->setInteractive(1);

    int code = 0;
    {
        InDirectory in_work(mission.work);
        Watchdog watchdog;
        try {
            create_PDS_data(doc.get());
        } catch (Pallasiteerror *e) {
            code = e->code();
            delete e;
            if (code == 0)
                Fail("a failure without a status");
        }
    }

    std::vector<std::string> left = TakeProducts(mission.work);
    std::string csv, label;
    for (const std::string &name : left) {
        const std::string path = mission.work + "/" + name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".CSV") == 0)
            csv = ReadAll(path);
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".LBL") == 0)
            label = ReadAll(path);
        else
            Fail("the run left " + name);
        std::remove(path.c_str());
    }
    if (code != 0) {
        if (!left.empty())
            Fail("a failed run (" + std::to_string(code) + ") left a product");
    } else if (!left.empty()) {
        if (left.size() != 2 || label.empty())
            Fail("a product without its CSV or label");
        const size_t rows = CheckProduct(csv, label);
        // Each record gives at most one chunk, and no record is converted twice: a file that
        // ended is never read again, and after a loss of signal the run goes on with the record
        // after the mark in the file's order. One pass over the files' records bounds the rows.
        const size_t records =
            static_cast<size_t>((FileSize(files[1]) + FileSize(files[4])) / kRecordBytes);
        if (rows > kRowsPerRecord * records)
            Fail(std::to_string(rows) + " rows from " + std::to_string(records) + " records");
    }
    OrveResetForTesting();
    ResetVIDFForTesting();
    return 0;
}
