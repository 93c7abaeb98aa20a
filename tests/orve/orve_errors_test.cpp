// Texts of the data-access statuses: which statuses have one, their form, the file names some of
// them carry, and the caller's buffer size.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "orve/orve_errors.h"

namespace pallasite::testing {
namespace {

constexpr const char *kHeader = "hdr.H";
constexpr const char *kData = "dat.D";

struct TextCase {
    int status;
    const char *text;
};

std::string Text(int status) {
    return OrveStatusText(status, kHeader, kData);
}

std::string Unknown(int status) {
    return "ERROR CODE " + std::to_string(status) + " NOT RECOGNIZED BY ORVE READ ROUTINES.";
}

// The statuses with a text of their own: -489 to -1 except two, and the spin states 15 and 18.
// That is the library's 484 texts, plus -450 and -441, added for records it refuses, -440,
// -439 and -386, added for descriptions it refuses, -383, -494 and -495 for conversions it
// refuses, -490 for data past the last VIDF, -491 for a record whose time is not a millisecond
// of its day or of its leap second, -492 for a PMI block without angles, and -496 for a VIDF
// file that cannot be opened.
std::set<int> StatusesWithText() {
    std::set<int> statuses;
    for (int status = -489; status <= -1; ++status)
        statuses.insert(status);
    for (int gap : {-470})
        statuses.erase(gap);
    for (int added : {-490, -491, -492, -494, -495, -496})
        statuses.insert(added);
    statuses.insert(15);
    statuses.insert(18);
    return statuses;
}

// The operation named at the head of the text, with its separator; empty when there is none.
std::string Head(const std::string &text) {
    std::size_t n = 0;
    while (n < text.size() && (std::isupper(static_cast<unsigned char>(text[n])) || text[n] == '_'))
        ++n;
    if (n == 0)
        return "";
    if (text.compare(n, 2, ": ") == 0)
        return text.substr(0, n + 2);
    if (text.compare(n, 3, " : ") == 0)
        return text.substr(0, n + 3);
    return "";
}

TEST(OrveStatusText, ExactlyTheListedStatusesHaveTextsOfTheirOwn) {
    const std::set<int> expected = StatusesWithText();
    ASSERT_EQ(expected.size(), 484u + 12u);
    std::set<int> with_text;
    for (int status = std::numeric_limits<int16_t>::min();
         status <= std::numeric_limits<int16_t>::max(); ++status) {
        if (orve_status_has_text(status))
            with_text.insert(status);
        else
            ASSERT_EQ(Text(status), Unknown(status));
    }
    EXPECT_EQ(with_text, expected);
}

TEST(OrveStatusText, EveryTextHasItsForm) {
    // -491 is met by positioning and by reading alike, so its text names no operation.
    const std::set<int> headless = {-491, -362, -340, -18};
    const std::set<int> spaced_colon = {-472, -449, -345, -322, -321, -277, -199,
                                        -197, -196, -181, -179, -119, -41,  -40};
    const std::set<int> partly_lower_case = {-226, -41, -40};
    std::set<int> longest;
    std::size_t longest_length = 0;
    for (int status : StatusesWithText()) {
        SCOPED_TRACE(status);
        const std::string text = Text(status);
        EXPECT_NE(text, Unknown(status));
        ASSERT_GE(text.size(), 10u);
        EXPECT_EQ(text.back(), '.');
        EXPECT_EQ(text.find('%'), std::string::npos);
        EXPECT_EQ(text.find('\n'), std::string::npos);

        const std::string head = Head(text);
        EXPECT_EQ(head.empty(), headless.count(status) == 1) << text;
        EXPECT_EQ(head.ends_with(" : "), spaced_colon.count(status) == 1) << text;
        // Nothing but the description follows the head: no second head, no blank.
        EXPECT_NE(text[head.size()], ' ');
        EXPECT_EQ(Head(text.substr(head.size())), "") << text;

        // The checks below are for the fixed texts.
        if (text.find(kHeader) != std::string::npos || text.find(kData) != std::string::npos)
            continue;
        bool lower = false;
        for (char c : text)
            lower = lower || std::islower(static_cast<unsigned char>(c));
        EXPECT_EQ(lower, partly_lower_case.count(status) == 1) << text;
        if (text.size() > longest_length) {
            longest_length = text.size();
            longest.clear();
        }
        if (text.size() == longest_length)
            longest.insert(status);
    }
    EXPECT_EQ(longest_length, 154u);
    EXPECT_EQ(longest, (std::set<int>{-480, -478}));
}

TEST(OrveStatusText, TextsSpelledOut) {
    const TextCase cases[] = {
        {-268, "IR_INIT_SENSOR_PTR: NO MEMORY FOR CRITICAL ACTION INFORMATION."},
        {-440, "IR_READ_IDF_ONCE: THE NUMBER OF SENSOR SETS PER DATA RECORD MUST BE AT LEAST ONE."},
        {-439, "IR_READ_IDF_ONCE: THE USE VALUE OF A CALIBRATION SET CANNOT BE NEGATIVE."},
        {-383, "CONVERT_TO_UNITS: THE SENSOR IS NOT DEFINED OR ITS TABLES WERE NOT REQUESTED."},
        {-494,
         "CONVERT_TO_UNITS: MORE VALUES TO CONVERT THAN THE VALUE LIMIT OF THE DATA SET (ITS SWEEP "
         "LENGTH, OR ITS PACKING FOR SMP_ID 2) ALLOWS."},
        {-495, "CONVERT_TO_UNITS: THE CALIBRATION SET REQUESTED IS NOT DEFINED FOR THE DATA SET."},
        {-492, "IR_GET_EULER_INFO: THE PMI BLOCK DEFINES NO EULER ANGLES."},
        {-490, "IR_READ_IDF_UPDATE: NO VIDF FILE IS DEFINED FOR THE TIME OF THE DATA BEING READ."},
        {-491,
         "BAD DATA RECORD READ FROM FILE - THE RECORD TIME IS NOT A MILLISECOND OF THE DAY OR OF "
         "ITS LEAP SECOND."},
        {-386,
         "IR_GET_TBL_INFO: THE TABLE IS A FUNCTION OF A CALIBRATION SET THAT IS NOT DEFINED."},
        {-73, "IR_READ_IDF_UPDATE: VALUE BEING REQUESTED WAS NOT FOUND IN THE VIDF FILE."},
        {-480,
         "IR_GET_EULER_ANGLE_CONSTANTS: THE NUMBER OF EULER ROTATION AXIS CONSTANTS DEFINED IN THE "
         "VIDF FILE IS MORE THAN THE NUMBER SPECIFIED WITHIN THE PMI BLOCK."},
        {-473,
         "EULER_ANGLE_SOURCE_STATUS: THE EX_INFO STRUCTURE BEING REQUESTED HAS NEVER BEEN "
         "ALLOCATED."},
        {-472, "IR_ALLOC_EULER_INFO : NO MEMORY HAS BEEN ALLOCATED FOR EULER ANGLE STRUCTURE."},
        {-443,
         "CONVERT_TO_UNITS: COMBINATION FUNCTION ON ADVANCED BUFFERS SPECIFIES A 2 FOR THE FROM OR "
         "TO BUFFER VALUE.  A VALUE OF 2 IS RESERVED AND CANNOT BE USED."},
        {-401,
         "READ_DREC_SPIN: A COMPLETE SPIN IS NOT POSSIBLE SINCE THE NEXT SET OF DATA FILES ARE NOT "
         "AVAILABLE ."},
        {-362, "THERE IS A MIX-UP BETWEEN ACCESSING TENSOR AND NON-TENSOR ORVE DATA."},
        {-340, "THERE IS A MIX-UP BETWEEN ACCESSING TENSOR AND NON-TENSOR ORVE DATA STRUCTURES."},
        {-274,
         "CREATE_DATA_STRUCTURE: NO MEMORY FOR EXPANSION OF ARRAY OF POINTERS FOR IDF_DATA "
         "STRUCTURES."},
        {-273, "CREATE_DATA_STRUCTURE: NO MEMORY FOR ARRAY OF POINTERS FOR IDF_DATA STRUCTURES."},
        {-272, "CREATE_DATA_STRUCTURE: NO MEMORY FOR IDF_DATA STRUCTURE."},
        {-226,
         "CONVERT_TO_UNITS: THERE IS NO LOOK-UP OPERATION DEFINED (OPER = 2000 or FTXX0 FOR "
         "ADVANCED BUFFER MANIPULATIONS)."},
        {-218,
         "FILL_DISCONTINUOUS_DATA: THE EX_INFO STRUCTURE BEING REQUESTED HAS NEVER BEEN "
         "ALLOCATED."},
        {-181, "COLLAPSE_DIMENSIONS : NO MEMORY HAS BEEN ALLOCATED FOR COLLAPSING DATA."},
        {-180,
         "COLLAPSE_DIMENSIONS: THE EX_INFO STRUCTURE BEING REQUESTED HAS NEVER BEEN "
         "ALLOCATED."},
        {-124,
         "NUMBER_OF_CAL_ELEMENTS: NO MEMORY FOR EXPANSION OF ARRAY THAT HOLDS RETURNED CAL. "
         "VALUES."},
        {-45,
         "IR_READ_HEADER: BAD HEADER RECORD READ FROM FILE - RE-RETRIEVE HEADER FILE FROM "
         "DATABASE."},
        {-41,
         "FILE_POS : A NEXT_FILE indicator record was encountered while trying to find the start "
         "time record."},
        {-40,
         "FILE_POS : An LOS indicator record was encountered while trying to find the start time "
         "record."},
        {-37, "FILE_POS: READ ERROR ON HEADER FILE."},
        {-18,
         "THE NO. OF BYTES READ DID NOT MATCH THE NUMBER OF BYTES REQUESTED FOR HEADER OR DATA "
         "FILE."},
        {-6, "IR_LOCATE_EX: NO MEMORY FOR EX_INFO EXPANSION."},
        {-5, "IR_LOCATE_EX: NO MEMORY FOR PTR_REC INFO."},
        {-3, "IR_LOCATE_EX: THE EX_INFO STRUCTURE BEING REQUESTED HAS NEVER BEEN ALLOCATED."},
        {-1, "IR_RESET_HEADER: NO MEMORY FOR CAL. SET SIZE ARRAY."},
        {15,
         "READ_DREC_SPIN: PROCESSING MUST BE TERMINATED SINCE DATA FOR START OF SPIN DATA SOURCE "
         "IS NO LONGER AVAILABLE."},
        {18,
         "READ_DREC_SPIN: DATA GAP ENCOUNTERED WHEN ACQUIRING THE CURRENT SPIN; THEREFORE, PARTIAL "
         "SPIN."},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(Text(c.status), c.text);
    }
}

// The description-file failures that each reading operation maps to codes of its own, in the
// order: value not found, too many elements, table number too large, constant number too large,
// field not defined.
TEST(OrveStatusText, DescriptionFileFailuresOfEachOperation) {
    const char *tails[] = {
        "VALUE BEING REQUESTED WAS NOT FOUND IN THE VIDF FILE.",
        "NUMBER OF ELEMENTS BEING REQUESTED IS TOO LARGE FOR DATA FIELD.",
        "THE TABLE NUMBER BEING REQUESTED IS LARGER THAN THE NUMBER OF TABLES.",
        "THE CONSTANT BEING REQUESTED EXCEEDS THE NUMBER OF DEFINED CONSTANTS.",
        "THE FIELD BEING REQUESTED IS NOT DEFINED.",
    };
    struct Row {
        const char *operation;
        int first;  // the code of the first failure; the others follow downwards
    } rows[] = {
        {"IR_READ_IDF_ONCE", -83},      {"IR_READ_IDF_UPDATE", -73}, {"IR_GET_SENSOR_TABLES", -78},
        {"IR_GET_TBL_INFO", -68},       {"IR_MODE_TBL_SIZE", -97},   {"IR_GET_CRITICAL_INFO", -107},
        {"IR_GET_NEW_TBL", -112},       {"IR_READ_IN_TBL", -126},    {"IR_CREATE_TBL", -132},
        {"IR_GET_CONSTANTS", -137},     {"IR_GET_MODE_TBL", -232},   {"IR_GET_EULER_INFO", -485},
        {"IR_GET_POTENTIAL_INFO", -25}, {"IR_GET_PITCH_INFO", -280}, {"SET_SCAN_INFO", -212},
        {"IR_GET_SPIN_SRC_INFO", -428}, {"IR_ALLOC_EXP_ONCE", -102},
    };
    for (const Row &row : rows) {
        for (int i = 0; i < 5; ++i) {
            const int status = row.first - i;
            SCOPED_TRACE(status);
            EXPECT_EQ(Text(status), std::string(row.operation) + ": " + tails[i]);
        }
    }
}

TEST(OrveStatusText, UnknownStatusesGetTheDefaultText) {
    for (int status :
         {1, 2, 3, 6, 9, 12, 16, 17, 0, 1200, -1000, -1020, -470, -499, -32768, 32767}) {
        SCOPED_TRACE(status);
        EXPECT_FALSE(orve_status_has_text(status));
        EXPECT_EQ(Text(status), Unknown(status));
    }
    EXPECT_EQ(Text(1200), "ERROR CODE 1200 NOT RECOGNIZED BY ORVE READ ROUTINES.");
    EXPECT_EQ(Text(-1000), "ERROR CODE -1000 NOT RECOGNIZED BY ORVE READ ROUTINES.");
}

TEST(OrveStatusText, FileNamesGoWhereTheTextNamesAFile) {
    const TextCase cases[] = {
        {-417, "SPIN_DATA: dat.D DOES NOT SPIN BASED UPON DATA RECORD INFO."},
        {-412, "SPIN_DATA_PIXEL: dat.D DOES NOT SPIN BASED UPON DATA RECORD INFO."},
        {-389, "START_OF_SPIN: dat.D DOES NOT SPIN BASED UPON DATA RECORD INFO."},
        {-121, "IR_PLAYBACK_DATA_FILES: ERROR OPENING THE DATA FILE dat.D."},
        {-120, "IR_PLAYBACK_DATA_FILES: ERROR OPENING THE HEADER FILE hdr.H."},
        {-11, "IR_REALTIME_DATA_FILES: ERROR OPENING THE DATA FILE dat.D."},
        {-10, "IR_REALTIME_DATA_FILES: ERROR OPENING THE HEADER FILE hdr.H."},
        // err_msg passes the VIDF file and the system's reason in the data file's place.
        {-496, "READVIDF: THE VIDF FILE CANNOT BE OPENED OR READ: dat.D."},
    };
    std::set<int> listed;
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.status);
        listed.insert(c.status);
        EXPECT_EQ(Text(c.status), c.text);
    }
    // No other text takes a name, and a missing name counts as empty.
    for (int status : StatusesWithText()) {
        const std::string text = Text(status);
        const bool named =
            text.find(kHeader) != std::string::npos || text.find(kData) != std::string::npos;
        EXPECT_EQ(named, listed.count(status) == 1) << status;
    }
    EXPECT_EQ(OrveStatusText(-121, nullptr, nullptr),
              "IR_PLAYBACK_DATA_FILES: ERROR OPENING THE DATA FILE .");
    EXPECT_EQ(OrveStatusText(-10, nullptr, "dat.D"),
              "IR_REALTIME_DATA_FILES: ERROR OPENING THE HEADER FILE .");
    // A name is copied as it is, never read as a format.
    EXPECT_EQ(OrveStatusText(-11, kHeader, "%s%d%n.D"),
              "IR_REALTIME_DATA_FILES: ERROR OPENING THE DATA FILE %s%d%n.D.");
}

TEST(OrveStatusText, StaysInTheCallersBuffer) {
    // A name of 4,095 characters, the longest a data set keeps, into a buffer of about a thousand
    // bytes: the text is cut to 999 characters and terminated; nothing past the buffer changes.
    const std::string name(4095, 'n');
    const std::string full = "IR_PLAYBACK_DATA_FILES: ERROR OPENING THE DATA FILE " + name + ".";
    constexpr std::size_t kSize = 1000;
    std::vector<char> buffer(kSize + 64, '#');
    EXPECT_EQ(orve_status_text(-121, "h", name.c_str(), buffer.data(), kSize), full.size());
    EXPECT_EQ(std::string(buffer.data()), full.substr(0, kSize - 1));
    for (std::size_t i = kSize; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], '#') << i;

    // The whole text needs its length plus one; one byte less loses its last character.
    std::vector<char> exact(full.size() + 1, '#');
    EXPECT_EQ(orve_status_text(-121, "h", name.c_str(), exact.data(), exact.size()), full.size());
    EXPECT_EQ(std::string(exact.data()), full);
    EXPECT_EQ(orve_status_text(-121, "h", name.c_str(), exact.data(), full.size()), full.size());
    EXPECT_EQ(std::string(exact.data()), full.substr(0, full.size() - 1));

    // Size 1 holds the terminator alone; size 0 writes nothing and needs no buffer.
    char one[2] = {'#', '#'};
    EXPECT_EQ(orve_status_text(-6, nullptr, nullptr, one, 1), Text(-6).size());
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(one[1], '#');
    EXPECT_EQ(orve_status_text(-6, nullptr, nullptr, one, 0), Text(-6).size());
    EXPECT_EQ(one[1], '#');
    EXPECT_EQ(orve_status_text(-6, nullptr, nullptr, nullptr, 0), Text(-6).size());

    // The default text and a text with a head are cut the same way.
    char small[12];
    EXPECT_EQ(orve_status_text(1200, nullptr, nullptr, small, sizeof small), Unknown(1200).size());
    EXPECT_STREQ(small, "ERROR CODE ");
    EXPECT_EQ(orve_status_text(-472, nullptr, nullptr, small, sizeof small), Text(-472).size());
    EXPECT_STREQ(small, "IR_ALLOC_EU");
}

}  // namespace
}  // namespace pallasite::testing
