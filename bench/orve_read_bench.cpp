// Reading a data set of 100,000 data records sensor by sensor with read_drec (two sensors of two
// steps each per record, one header for all), against plain read() calls of one record each over
// the same DATA file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "orve/orve.h"
#include "orve/orve_testing.h"

namespace {

constexpr int kRecords = 100000;
constexpr uint32_t kDataLen = 24;  // 20 fixed bytes (one set), 2 sensors x 2 steps of 8 bits

// Writes v big-endian, high byte first, as every field of both files is laid out.
void Put16(std::string *s, uint16_t v) {
    s->push_back(static_cast<char>(v >> 8));
    s->push_back(static_cast<char>(v & 0xFF));
}
// A 32-bit field written as two big-endian halves, high half first.
void Put32(std::string *s, uint32_t v) {
    Put16(s, static_cast<uint16_t>(v >> 16));
    Put16(s, static_cast<uint16_t>(v & 0xFFFF));
}

// The one header every data record points at through offset 0. Its leading length, 38, counts all
// its bytes: three 16-bit fields and two single bytes (8), four 32-bit times (24), the sensor and
// step counts (28), the two values after them (32), two sensor numbers (36) and two quality bytes
// (38).
std::string HeaderFile() {
    std::string h;
    Put16(&h, 38);  // length
    Put16(&h, 2001);
    Put16(&h, 10);
    h.push_back(static_cast<char>(-3));  // time exponent
    h.push_back(0);                      // no mode bytes
    Put32(&h, 1000);
    Put32(&h, 0);
    Put32(&h, 0);
    Put32(&h, 0);
    Put16(&h, 2);  // sensors
    Put16(&h, 2);  // steps
    Put16(&h, 3);
    Put16(&h, 5);
    Put16(&h, 0);  // sensor numbers
    Put16(&h, 1);
    h.push_back(7);  // quality
    h.push_back(8);
    return h;
}

// Holds kRecords records of kDataLen bytes, then one closing record of the same size whose
// header-offset field holds ORVE_DATA_NEXT_FILE and whose set count is 0. The file is (100,000 +
// 1) x 24 = 2,400,024 bytes, which is what the reserve asks for.
std::string DataFile() {
    std::string d;
    d.reserve(size_t{kRecords + 1} * kDataLen);
    for (uint32_t i = 0; i < kRecords; ++i) {
        // One record per second, in ms of the day, wrapping at 86,400,000: record 90,000 gives
        // 90,000,000 % 86,400,000 = 3,600,000.
        Put32(&d, (i * 1000u) % 86400000u);
        Put32(&d, 0);
        Put32(&d, 0);
        Put32(&d, 0);  // header offset
        Put32(&d, 1);  // one set
        // The two sensors' two steps of 8 bits each, varying with i so successive records differ.
        for (int v = 0; v < 4; ++v)
            d.push_back(static_cast<char>((i + v) & 0xFF));
    }
    Put32(&d, 0);
    Put32(&d, 0);
    Put32(&d, 0);
    Put32(&d, ORVE_DATA_NEXT_FILE);
    Put32(&d, 0);
    // Pads the closing record to kDataLen bytes, so a reader taking whole records sees it whole.
    d.append(4, '\0');
    return d;
}

// Writes both files on construction, under $TMPDIR (or /tmp) with the process id in the name, and
// removes them when the static is destroyed at exit.
struct Files {
    std::string header, data;
    Files() {
        const char *tmp = std::getenv("TMPDIR");
        const std::string base =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/orve-bench-" + std::to_string(getpid());
        header = base + "H";
        data = base + "D";
        Write(header, HeaderFile());
        Write(data, DataFile());
    }
    ~Files() {
        std::remove(header.c_str());
        std::remove(data.c_str());
    }
    static void Write(const std::string &path, const std::string &bytes) {
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
};

// Built on first use, so the files are written once per process and only when a benchmark needs
// them.
const Files &TheFiles() {
    static Files files;
    return files;
}

// A data set as opening and describing it leaves it, with its files open.
EX_INFO *OpenDataSet(IDF_DATA **d) {
    // The reset makes each call start from an empty library state before the data set is located.
    OrveResetForTesting();
    init_orve();
    ir_locate_ex(7, "AB", 0, 1);
    EX_INFO *ex = ex_info_table.current;
    // These are the fields a description would set, filled in by hand to match HeaderFile and
    // DataFile.
    ex->header_format = 1;
    ex->smp_id = 1;
    ex->SetSenMode(3);
    ex->data_width = 8;
    ex->max_nss = 1;
    ex->n_sensors = 2;
    ex->swp_len = 4;
    ex->max_packing = 4;
    ex->time_off.assign(2, 0);
    ex->spin_time_off.assign(2, 0);
    ex->sensor_flags.assign(2, 1);
    ex->idf_end_year = 65535;
    // The record size must equal the bytes DataFile writes per record, or the reads would drift
    // off record boundaries.
    ex->info->d_size = kDataLen;
    ex->data.assign(kDataLen, 0);
    assign_ptrs(0, 1);
    create_data_structure(d);
    ex->header_name = TheFiles().header;
    ex->data_name = TheFiles().data;
    // The files are opened directly, with no catalogue look-up, so the benchmark times the reading
    // alone.
    ex->fdh = open(ex->header_name.c_str(), O_RDONLY);
    ex->fdd = open(ex->data_name.c_str(), O_RDONLY);
    return ex;
}

void BM_ReadDrec(benchmark::State &state) {
    IDF_DATA *d = nullptr;
    EX_INFO *ex = OpenDataSet(&d);
    int64_t records = 0;
    for (auto _ : state) {
        // Each pass rewinds the data file and resets the read-position fields, so every iteration
        // reads all the records from the first.
        lseek(ex->fdd, 0, SEEK_SET);
        // As real-time positioning leaves a data set whose first record is still to come.
        ex->drec_pending = 1;
        ex->info->cur_hdr_off = -1;
        ex->info->set_index = 0;
        ex->info->sensor_index = 0;
        ex->info->step_index = 0;
        ex->bit_offset = 0;
        ex->set_off_ms = ex->set_off_ns = 0;
        ex->positioned = 1;
        for (;;) {
            ORVE_STATUS first = read_drec(7, "AB", 0, d, 0, 0, 0);
            if (first != 1) {
                state.SkipWithError(
                    ("read_drec: " + std::to_string(first) + " at " + std::to_string(records))
                        .c_str());
                break;
            }
            // Two calls per record, one per sensor, as a reader of both sensors makes them.
            ORVE_STATUS r = read_drec(7, "AB", 0, d, 1, 1, 0);
            benchmark::DoNotOptimize(d->sen_data.data());
            ++records;
            // A non-1 status from sensor 1's call ends the pass; before kRecords records it is
            // reported as an error.
            if (r != 1) {
                if (records < kRecords)
                    state.SkipWithError(
                        ("read_drec: " + std::to_string(r) + " after " + std::to_string(records))
                            .c_str());
                break;
            }
        }
    }
    state.SetItemsProcessed(records);
    // kIsRate divides the count by the elapsed time, giving records per second.
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    OrveResetForTesting();
}
BENCHMARK(BM_ReadDrec)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State &state) {
    int fd = open(TheFiles().data.c_str(), O_RDONLY);
    char record[kDataLen];
    int64_t records = 0;
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        // Stops at the first short read; the closing record is a whole 24 bytes, so each pass
        // counts 100,001 records.
        while (read(fd, record, kDataLen) == static_cast<ssize_t>(kDataLen)) {
            benchmark::DoNotOptimize(record);
            ++records;
        }
    }
    state.SetItemsProcessed(records);
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    close(fd);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
