// Tensor data (header format 2) as a library caller reads it: a data set written to disk and
// found through the SQLite catalogue, opened, positioned with a TENSOR_DATA and read to its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "describe/vidf_testing.h"
#include "orve/orve.h"
#include "orve/orve_testing.h"
#include "orve_dataset.h"
#include "orve_test_util.h"

namespace {

// The file and description writers of the tests.
using namespace pallasite::testing;

// One set per record: 16 fixed bytes and one header offset, then up to four 8-bit elements.
constexpr OrveLayout kLayout{.max_nss = 1, .data_len = 24, .nano = false, .width = 8};
constexpr uint32_t F = 255;  // the description's raw fill value

// One 8-bit sensor whose samples are 2 x 3 tensors; each record is one sample of one second
// (sen_mode 3: all sensors sampled over the same period), header times in milliseconds.
VidfModel TensorModel(std::vector<int32_t> lengths = {2, 3}) {
    VidfModel m;
    m.sensors = {{"T0", 0, 8, 0, 0, {}}};
    m.header_format = 2;
    m.tensor = VidfTensor{static_cast<int>(lengths.size()), lengths};
    m.smp_id = 3;
    m.sen_mode = 3;
    m.da_method = 0;
    m.swp_len = 1;
    m.max_nss = 1;
    m.max_packing = 1;
    m.data_len = static_cast<int32_t>(kLayout.data_len);
    m.nano_defined = 0;
    m.phi_method = 0;
    m.data_lat_units = -3;
    m.swp_reset_units = -3;
    m.sen_reset_units = -3;
    m.fill_flag = 1;
    m.fill = F;
    return m;
}

// Headers of day 10 of 2001, one second per sample, sensor 0 only. The first places three
// elements, the second four, each element given by its (row, column).
OrveHeader FirstHeader() {
    OrveHeader h;
    h.Year(2001).Day(10).Times(1000, 0, 0, 0).Sensors({0}).Quality({5}).Modes({3, 4});
    h.Tensor(2, {{0, 1}, {1, 2}, {1, 0}});
    return h;
}
OrveHeader SecondHeader() {
    OrveHeader h;
    h.Year(2001).Day(10).Times(1000, 0, 0, 0).Sensors({0}).Quality({6}).Modes({9});
    h.Tensor(2, {{0, 0}, {1, 1}, {0, 2}, {1, 2}});
    return h;
}

OrveDataRecord Record(uint32_t header, uint32_t ms, std::vector<uint32_t> elements) {
    OrveDataRecord r;
    r.Time(ms).Offsets({header}).AddSet({.samples = std::move(elements)});
    return r;
}

struct Files {
    OrveHeaderFile headers;
    OrveDataFile data{kLayout};
};

// The data set's one file: three records two seconds apart from 01:00:00, two under the first
// header, one under the second, then the next-file indicator. Its catalogue row reaches past
// the last sample, so that begins after the data still find the file.
void AddThreeRecords(OrveDataSet *set) {
    Files f;
    const uint32_t h1 = f.headers.Add(FirstHeader());
    const uint32_t h2 = f.headers.Add(SecondHeader());
    f.data.Add(Record(h1, 3600000, {10, 11, 12}))
        .Add(Record(h1, 3602000, {20, 21, 22}))
        .Add(Record(h2, 3604000, {30, 31, 32, 33}))
        .Add(OrveDataRecord::NextFile());
    set->AddFile({2001, 10, 3600000}, {2001, 10, 3610000}, f.headers, f.data);
}

class TensorTest : public orve_test::OrveDiskTest {
  protected:
    void SetUp() override {
        OrveDiskTest::SetUp();
        ASSERT_EQ(create_tensor_data_structure(&t_), 1);
    }

    // Opens the data set for [begin, 01:01:40] of day 10 and positions t_ at the begin.
    ORVE_STATUS OpenAndPosition(const OrveDataSet &set, int32_t bsec, uint32_t bnsec = 0) {
        ORVE_STATUS r = file_open(set.key(), "", 0, 2001, 10, bsec, static_cast<int32_t>(bnsec),
                                  2001, 10, 3700, 0, 0);
        if (r != 1)
            return r;
        return file_pos(set.key(), "", 0, t_, 2001, 10, bsec, bnsec, 2001, 10, 3700, 0);
    }
    ORVE_STATUS Read(const OrveDataSet &set, uint16_t sensor, int8_t advance) {
        return read_tensor_data(set.key(), "", 0, t_, sensor, advance);
    }

    TENSOR_DATA *t_ = nullptr;
};

// ---------------------------------------------------------------------------------------------

TEST_F(TensorTest, ReadsEveryTensorOfAFileWithItsTimesAndModes) {
    OrveDataSet set(TensorModel(), kLayout);
    AddThreeRecords(&set);
    // The bisection stops at record 0 (01:00:00, before 01:00:01; record 1 at 01:00:02 is
    // after), and its sample [3600 s, 3601 s] holds the begin (ends included).
    ASSERT_EQ(OpenAndPosition(set, 3601), 1);

    struct Expected {
        uint32_t bsec, esec;  // of the sample and of its sensor set
        std::vector<uint32_t> cells;
        int32_t quality;
        std::vector<uint32_t> modes;
        uint8_t header_changed;
        ORVE_STATUS status;
    };
    // Row-major cells of the 2 x 3 tensor: (row, column) is cell 3 x row + column. First
    // header: (0,1) -> 1, (1,2) -> 5, (1,0) -> 3; second: (0,0) -> 0, (1,1) -> 4, (0,2) -> 2,
    // (1,2) -> 5. A sample lasts time 1 + time 2 = 1000 ms + 0; a set ends when its one sample
    // does (no step or sensor increments with sen_mode 3).
    const Expected reads[] = {
        {3600, 3601, {F, 10, F, 12, F, 11}, 5, {3, 4}, 1, 1},
        {3602, 3603, {F, 20, F, 22, F, 21}, 5, {3, 4}, 0, 1},
        {3604, 3605, {30, F, 32, F, 31, 33}, 6, {9}, 1, ORVE_NEXT_FILE},
    };
    for (const Expected &e : reads) {
        SCOPED_TRACE(e.bsec);
        ASSERT_EQ(Read(set, 0, 1), e.status);
        EXPECT_EQ(t_->filled_data, 1);
        EXPECT_EQ(t_->rank, 2);
        EXPECT_EQ(t_->dims, (std::vector<uint32_t>{2, 3}));
        ASSERT_EQ(t_->total, 6u);
        EXPECT_EQ(std::vector<uint32_t>(t_->data.begin(), t_->data.begin() + 6), e.cells);
        EXPECT_EQ(t_->byear, 2001);
        EXPECT_EQ(t_->bday, 10);
        EXPECT_EQ(t_->bsec, e.bsec);
        EXPECT_EQ(t_->bnsec, 0u);
        EXPECT_EQ(t_->bmilli, e.bsec * 1000);
        EXPECT_EQ(t_->esec, e.esec);
        EXPECT_EQ(t_->sbmilli, e.bsec * 1000);
        EXPECT_EQ(t_->semilli, e.esec * 1000);
        EXPECT_EQ(t_->t_ms[0], 1000u);
        EXPECT_EQ(t_->d_qual, e.quality);
        ASSERT_EQ(t_->num_modes, e.modes.size());
        EXPECT_EQ(
            std::vector<uint32_t>(t_->mode_data.begin(), t_->mode_data.begin() + t_->num_modes),
            e.modes);
        EXPECT_EQ(t_->hdr_change, e.header_changed);
        EXPECT_EQ(t_->sensor, 0);
        EXPECT_EQ(t_->data_key, set.key());
    }
    // The indicator stays until the caller moves to the next file.
    EXPECT_EQ(Read(set, 0, 0), ORVE_NEXT_FILE);
}

TEST_F(TensorTest, PositionsAtTheFirstSampleThatEndsAtOrAfterTheBegin) {
    OrveDataSet set(TensorModel(), kLayout);
    AddThreeRecords(&set);
    struct Case {
        const char *name;
        uint32_t begin_ms;  // of day 10
        ORVE_STATUS status;
        uint32_t first_bsec;  // of the first sample read
        uint32_t cell1;       // its cell 1: 10 and 20 in records 0 and 1, fill in record 2
    };
    // Records at 3600, 3602 and 3604 s (the next-file record is never probed), each sample
    // [t, t + 1 s], a second's gap after each.
    const Case cases[] = {
        // Nothing lies before the begin: record 0 is probed last and stays loaded.
        {"before all data", 3599000, 1, 3600, 10},
        // The bisection leaves record 0 loaded (record 1 is not before 3602 s); its sample ends
        // at 3601 s, so the search steps on to record 1.
        {"at a record's time", 3602000, 1, 3602, 20},
        {"in the gap after a sample", 3601500, 1, 3602, 20},
        // Record 2 (3604 s) is the first not before 3602.5 s; its predecessor is loaded.
        {"inside a sample", 3602500, 1, 3602, 20},
        {"at the last sample's end", 3605000, 1, 3604, F},
        // Record 2 ends at 3605 s; past it the search meets the next-file record.
        {"after the data", 3606000, -41, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OrveResetForTesting();
        init_orve();
        ASSERT_EQ(create_tensor_data_structure(&t_), 1);
        const int32_t sec = static_cast<int32_t>(c.begin_ms / 1000);
        ASSERT_EQ(OpenAndPosition(set, sec, c.begin_ms % 1000 * 1000000), c.status);
        if (c.status != 1)
            continue;
        EXPECT_EQ(ex_info_table.current->positioned, 1);
        ASSERT_EQ(Read(set, 0, 0), 1);
        EXPECT_EQ(t_->bsec, c.first_bsec);
        EXPECT_EQ(t_->data[1], c.cell1);
    }
}

TEST_F(TensorTest, ASensorNotInTheHeaderReturnsNoValuesAndStillAdvances) {
    OrveDataSet set(TensorModel(), kLayout);
    AddThreeRecords(&set);
    ASSERT_EQ(OpenAndPosition(set, 3600), 1);
    EXPECT_EQ(Read(set, 4, 1), ORVE_NOT_IN_RECORD);
    EXPECT_EQ(t_->d_qual, -1);
    EXPECT_EQ(t_->filled_data, 0);
    // The cursor moved past record 0: the next read is record 1 (values 20, 21, 22).
    ASSERT_EQ(Read(set, 0, 0), 1);
    EXPECT_EQ(t_->bsec, 3602u);
    EXPECT_EQ(t_->data[1], 20u);
}

TEST_F(TensorTest, EachKindOfDataTakesOnlyItsOwnKindOfRecord) {
    const std::vector<std::string> kScalarNames = {"P", "M", "E", "I", "SCA"};
    OrveDataSet tensor(TensorModel(), kLayout, OrveDataSet::WithCompanions({kScalarNames}));
    AddThreeRecords(&tensor);
    // A scalar data set of the same catalogue: two sensors of two steps.
    OrveDataSet scalar(tensor, kScalarNames, orve_test::TwoSensorModel(kLayout), kLayout);
    OrveHeaderFile sh;
    const uint32_t at =
        sh.Add(OrveHeader().Year(2001).Day(10).Times(1000, 0, 0, 0).Steps({0, 1}).Sensors({0, 1}));
    OrveDataFile sd(kLayout);
    sd.Add(OrveDataRecord().Time(3600000).Offsets({at}).AddSet({.samples = {1, 2, 3, 4}}))
        .Add(OrveDataRecord::NextFile());
    scalar.AddFile({2001, 10, 3600000}, {2001, 10, 3601000}, sh, sd);

    // Begin 3599 s: the loaded record lies after it, so positioning reads its first sample.
    ASSERT_EQ(file_open(tensor.key(), "", 0, 2001, 10, 3599, 0, 2001, 10, 3700, 0, 0), 1);
    ASSERT_EQ(file_open(scalar.key(), "", 0, 2001, 10, 3599, 0, 2001, 10, 3700, 0, 0), 1);
    EXPECT_EQ(file_pos(tensor.key(), "", 0, d_, 2001, 10, 3599, 0, 2001, 10, 3700, 0), -340);
    EXPECT_EQ(file_pos(scalar.key(), "", 0, t_, 2001, 10, 3599, 0, 2001, 10, 3700, 0), -340);
    ASSERT_EQ(file_pos(tensor.key(), "", 0, t_, 2001, 10, 3599, 0, 2001, 10, 3700, 0), 1);
    ASSERT_EQ(file_pos(scalar.key(), "", 0, d_, 2001, 10, 3599, 0, 2001, 10, 3700, 0), 1);

    EXPECT_EQ(read_drec(tensor.key(), "", 0, d_, 0, 0, 0), -362);
    EXPECT_EQ(read_tensor_data(scalar.key(), "", 0, t_, 0, 0), -362);
    EXPECT_EQ(read_tensor_data(tensor.key() + 1000, "", 0, t_, 0, 0), -363);
    EXPECT_EQ(ir_check_tensor_data_memory(tensor.key() + 1000, "", 0, t_), -384);
    TENSOR_DATA relabelled;
    relabelled.kind = 1;
    EXPECT_EQ(read_tensor_data(tensor.key(), "", 0, &relabelled, 0, 0), -340);
    EXPECT_EQ(ir_check_dependent_on_tensor_header(&relabelled), -340);
    ASSERT_EQ(ir_locate_ex(scalar.key(), "", 0, 0), 1);
    EXPECT_EQ(ir_check_tensor_data_memory(scalar.key(), "", 0, t_), -362);

    // After positioning the arrays hold the 2 x 3 cells and the first header's two modes.
    EXPECT_EQ(ir_check_tensor_data_memory(tensor.key(), "", 0, t_), 1);
    EXPECT_GE(t_->data.size(), 6u);
    EXPECT_EQ(t_->num_modes, 2);
    ASSERT_EQ(read_tensor_data(tensor.key(), "", 0, t_, 0, 0), 1);
    EXPECT_EQ(t_->data[1], 10u);

    // Closed files.
    ASSERT_EQ(ir_locate_ex(tensor.key(), "", 0, 0), 1);
    EX_INFO *ex = ex_info_table.current;
    const int fdh = ex->fdh;
    ex->fdh = -1;
    EXPECT_EQ(read_tensor_data(tensor.key(), "", 0, t_, 0, 0), -364);
    ex->fdh = fdh;
}

TEST_F(TensorTest, RecordAndHeaderFailuresGiveTheTensorStatuses) {
    struct Case {
        const char *name;
        bool next_file;       // the file ends with the next-file indicator
        uint32_t second_at;   // header offset of the second record (0: the first header)
        bool los;             // a loss-of-signal record follows the first
        ORVE_STATUS advance;  // status of the read that moves past record 0
    };
    const Case cases[] = {
        // Past record 0 the file ends: a playback data file read to its end.
        {"end of file without the indicator", false, 0, false, -365},
        // Record 1 names a header beyond the header file's end: nothing to read there.
        {"header beyond the header file", true, 5000, false, -368},
        {"loss of signal", true, 0, true, ORVE_LOS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OrveResetForTesting();
        init_orve();
        ASSERT_EQ(create_tensor_data_structure(&t_), 1);
        OrveDataSet set(TensorModel(), kLayout);
        Files f;
        const uint32_t h1 = f.headers.Add(FirstHeader());
        f.data.Add(Record(h1, 3600000, {10, 11, 12}));
        if (c.los)
            f.data.Add(OrveDataRecord::Los());
        else if (c.second_at != 0)
            f.data.Add(Record(c.second_at, 3602000, {20, 21, 22}));
        if (c.next_file)
            f.data.Add(OrveDataRecord::NextFile());
        set.AddFile({2001, 10, 3600000}, {2001, 10, 3603000}, f.headers, f.data);
        ASSERT_EQ(OpenAndPosition(set, 3600), 1);
        EXPECT_EQ(Read(set, 0, 1), c.advance);
        // The sample was returned before the move failed.
        EXPECT_EQ(t_->filled_data, 1);
        EXPECT_EQ(t_->data[1], 10u);
    }
}

TEST_F(TensorTest, AShapeBeyondTheCellBoundIsRefused) {
    // 4096 x 8192 = 2^25 cells, twice kOrveMaxTensorCells.
    OrveDataSet set(TensorModel({4096, 8192}), kLayout);
    AddThreeRecords(&set);
    // Begin 3599 s: positioning reads the first sample, whose header asks for the cells.
    EXPECT_EQ(OpenAndPosition(set, 3599), -373);
    EXPECT_TRUE(t_->data.empty());
}

TEST_F(TensorTest, CreatedRecordsAreHeldAndReleasedByTheLibrary) {
    TENSOR_DATA *second = nullptr;
    ASSERT_EQ(create_tensor_data_structure(&second), 1);
    EXPECT_NE(second, t_);
    EXPECT_EQ(second->kind, 2);
    EXPECT_EQ(valid_tensor_data(t_), 1);
    EXPECT_EQ(valid_tensor_data(second), 1);
    second->data.assign(4, 1);
    second->dims.assign(1, 4);
    second->mode_data.assign(2, 7);
    second->total = 4;
    free_tensor(second);
    EXPECT_TRUE(second->data.empty());
    EXPECT_TRUE(second->dims.empty());
    EXPECT_TRUE(second->mode_data.empty());
    EXPECT_EQ(second->total, 0u);

    // A record the library did not make is left alone.
    TENSOR_DATA own;
    own.data.assign(3, 9);
    EXPECT_EQ(valid_tensor_data(&own), 0);
    free_tensor(&own);
    EXPECT_EQ(own.data.size(), 3u);
}

// ---------------------------------------------------------------------------------------------

using TensorFillTest = orve_test::OrveTest;

TEST_F(TensorFillTest, MoreElementsThanCellsAreRefused) {
    const orve_test::Shape shape{.header_format = 2, .smp_id = 3, .sen_mode = 3, .n_sensors = 1};
    EX_INFO *ex = NewRecord(shape);
    ASSERT_NE(ex, nullptr);
    ex->tensor_rank = 1;
    ex->tensor_dims[0] = 2;
    // Three elements for a tensor of two cells.
    ASSERT_EQ(LoadHeader(OrveHeader().Tensor(1, {{0}, {1}, {1}})), 1);
    OrveDataRecord r;
    r.AddSet({.samples = {7, 8, 9}});
    ASSERT_EQ(LoadData(r.Bytes(shape.Layout())), 1);
    TENSOR_DATA t;
    EXPECT_EQ(fill_tensor_darray(&t), -382);
    // Three cells take them: (0) -> 7, (1) -> 8 and then 9 in the same cell; cell 2 keeps the
    // fill value 0.
    ex->tensor_dims[0] = 3;
    ASSERT_EQ(fill_tensor_darray(&t), 1);
    EXPECT_EQ(t.data, (std::vector<uint32_t>{7, 9, 0}));
}

}  // namespace
