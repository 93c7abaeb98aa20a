// err_msg names the files of the current data set and stays in the caller's buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orve/orve.h"
#include "orve/orve_errors.h"
#include "orve/orve_testing.h"

namespace pallasite::testing {
namespace {

// Each test starts from a freshly reset and initialised table and leaves it reset.
class ErrMsgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OrveResetForTesting();
        init_orve();
    }
    void TearDown() override { OrveResetForTesting(); }
};

TEST_F(ErrMsgTest, NamesTheFilesOfTheCurrentDataSet) {
    char buf[1000];
    // Before any data set is current the texts take empty names.
    EXPECT_STREQ(err_msg(-121, buf, sizeof buf),
                 "IR_PLAYBACK_DATA_FILES: ERROR OPENING THE DATA FILE .");

    // The two records get different data names. The last call has creation off and makes key 7
    // current again, so the texts must use its names and not other.dat.
    ASSERT_EQ(ir_locate_ex(7, "AB", 0, 1), 1);
    ex_info_table.current->header_name = "/data/p/m/e/i/ABC19990010000H";
    ex_info_table.current->data_name = "d.dat";
    ASSERT_EQ(ir_locate_ex(8, "AB", 0, 1), 1);
    ex_info_table.current->data_name = "other.dat";
    ASSERT_EQ(ir_locate_ex(7, "AB", 0, 0), 1);

    EXPECT_STREQ(err_msg(-121, buf, sizeof buf),
                 "IR_PLAYBACK_DATA_FILES: ERROR OPENING THE DATA FILE d.dat.");
    EXPECT_STREQ(err_msg(-10, buf, sizeof buf),
                 "IR_REALTIME_DATA_FILES: ERROR OPENING THE HEADER FILE "
                 "/data/p/m/e/i/ABC19990010000H.");
    EXPECT_STREQ(err_msg(-450, buf, sizeof buf),
                 "IR_NEW_DATA_RECORD: BAD DATA RECORD READ FROM FILE - THE SENSOR SET COUNT "
                 "EXCEEDS THE NUMBER OF SENSOR SETS.");
    // A code without a text is named in a generic message.
    EXPECT_STREQ(err_msg(1200, buf, sizeof buf),
                 "ERROR CODE 1200 NOT RECOGNIZED BY ORVE READ ROUTINES.");
}

TEST_F(ErrMsgTest, LongestFileNameStaysInTheBuffer) {
    ASSERT_EQ(ir_locate_ex(7, "AB", 0, 1), 1);
    ex_info_table.current->data_name = std::string(4095, 'n');
    // Thirty-two guard bytes follow the 1000 that err_msg is told of. The text is cut to 999
    // characters plus its terminator, and the guard bytes must stay untouched.
    std::vector<char> buf(1000 + 32, '#');
    err_msg(-417, buf.data(), 1000);
    EXPECT_EQ(std::string(buf.data()).size(), 999u);
    for (std::size_t i = 1000; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], '#') << i;
}

}  // namespace
}  // namespace pallasite::testing
