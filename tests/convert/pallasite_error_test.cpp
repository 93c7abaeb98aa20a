/*
 * Tests how Pallasiteerror turns a code into a message: the document's base name, two spaces, the
 * code's text, then a blank line. Converter codes have their own texts, while catalogue, ORVE and
 * PIDF codes take their library's text. Every converter code is fatal except -2018. It also covers
 * get_error_str, ProductLabelName and HandlePallasiteError. For a fatal code the handler calls the
 * site's close, free and release hooks and removes the run's product files; it then throws in
 * window mode, or prints the message and exits with -1 in batch mode. Recorder supplies hooks that
 * count their calls.
 */
#include "convert/pallasite_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "child_output.h"
#include "describe/pidf.h"
#include "orve/orve_errors.h"
#include "test_env.h"

namespace {

using pallasite::testing::PathExists;
using pallasite::testing::RunInChild;
using pallasite::testing::TempDirectory;
using pallasite::testing::WriteFile;

// Builds the error for a default document path and returns its formatted message.
std::string Message(int16_t code, const char *path = "/home/u/run.PLX") {
    return Pallasiteerror(code, path).message();
}

// Example: -2001 with /home/u/run.PLX gives "run.PLX", two spaces, the text, then "\n\n"; every
// code in the table is fatal.
TEST(PallasiteErrorTest, ConverterTableTexts) {
    struct Case {
        int16_t code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {-2001, "create_PDS_data(): No data items to process."},
        {-2019, "create_PDS_data(): Mixture of SCF and ORVE data not allowed."},
        {-2028,
         "PLX_pback_orve_data_pointers (): The number of data samples has changed and a new "
         "layout file could not be created."},
        {-2031,
         "PLX_create_PDS_format_ORVE_data_file (): Error writing PDS compliant CSV format file."},
        {1200, "Database code : No data found in database."},
        // The catalogue's "no directory configured" has a text of its own.
        {-1170, "DB_ERROR: No directory is configured for the files of this data source."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        Pallasiteerror error(c.code, "/home/u/run.PLX");
        EXPECT_EQ(error.code(), c.code);
        EXPECT_TRUE(error.isFatal());
        EXPECT_EQ(std::string(error.message()), "run.PLX  " + c.text + "\n\n");
    }
    // Every converter code has a text, except the playback's internal end-of-product status.
    for (int code = -2033; code <= -2001; ++code)
        EXPECT_EQ(ConverterErrorText(static_cast<int16_t>(code)) == nullptr, code == -2029) << code;
}

// Across the whole converter range -2033 to -2001, only -2018 is not fatal.
TEST(PallasiteErrorTest, OnlyTheScfRateCodeIsNotFatal) {
    for (int code = -2033; code <= -2001; ++code) {
        Pallasiteerror error(static_cast<int16_t>(code), "x.PLX");
        EXPECT_EQ(error.isFatal(), code != -2018) << code;
    }
}

// dbSetError sets the catalogue's last message first, because -1005 reads it back through
// dbGetErrorMessage, framed by "DB_ERROR: " and ".". -40 takes err_msg's ORVE text, which names
// FILE_POS, and PIDF codes take pidf_err_str's text.
TEST(PallasiteErrorTest, LibraryRangesTakeTheLibraryTexts) {
    dbSetError("no such table: hd_entries");
    EXPECT_EQ(Message(-1005), std::string("run.PLX  DB_ERROR: ") + dbGetErrorMessage() + ".\n\n");

    char orve[300];
    err_msg(-40, orve, sizeof orve);
    EXPECT_EQ(Message(-40), "run.PLX  " + std::string(orve) + "\n\n");
    EXPECT_NE(std::string(orve).find("FILE_POS"), std::string::npos);

    char pidf[300];
    pidf_err_str(PIDF_NO_FILE, pidf, sizeof pidf);
    EXPECT_EQ(Message(PIDF_NO_FILE), "run.PLX  " + std::string(pidf) + "\n\n");
}

// The % signs in the name come out verbatim, so the name is never used as a format. -2029 has no
// text, and a null path leaves the name empty, so the message starts with the two spaces.
TEST(PallasiteErrorTest, UnknownCodesReadNotFoundInOnePass) {
    // A VIDF code, and a document name that would be a format if it were pasted into one.
    EXPECT_EQ(Message(-805), "run.PLX  Error code -805 not found.\n\n");
    EXPECT_EQ(Message(-805, "/tmp/100%s%n%d.PLX"), "100%s%n%d.PLX  Error code -805 not found.\n\n");
    EXPECT_EQ(Message(-2029, "plain.PLX"), "plain.PLX  Error code -2029 not found.\n\n");
    EXPECT_EQ(Message(-2001, nullptr), "  create_PDS_data(): No data items to process.\n\n");
}

// Returns 1 when the code is found and 0 otherwise, writing the not-found sentence on a miss.
// -2001 returns 0 even though it has a converter text. A 10-byte buffer keeps 9 characters and the
// terminator, and a null buffer of size 0 still returns 0.
TEST(PallasiteErrorTest, GetErrorStrFoundFlagAndCut) {
    char text[64];
    EXPECT_EQ(Pallasiteerror::get_error_str(-805, text, sizeof text), 0);
    EXPECT_STREQ(text, "A MATCH FOR ERROR CODE -805 WAS NOT FOUND.");
    EXPECT_EQ(Pallasiteerror::get_error_str(-2001, text, sizeof text), 0);
    EXPECT_EQ(Pallasiteerror::get_error_str(-1, text, sizeof text), 1);
    EXPECT_EQ(Pallasiteerror::get_error_str(-618, text, sizeof text), 1);
    EXPECT_EQ(Pallasiteerror::get_error_str(-1020, text, sizeof text), 1);
    EXPECT_EQ(Pallasiteerror::get_error_str(-1021, text, sizeof text), 0);

    char small[10];
    Pallasiteerror::get_error_str(-805, small, sizeof small);
    EXPECT_STREQ(small, "A MATCH F");
    EXPECT_EQ(Pallasiteerror::get_error_str(-805, nullptr, 0), 0);
}

// A 400-character name makes the message reach kMessageLength; it is cut there but still ends in
// "\n\n". err_str formats the message again for the new code and path.
TEST(PallasiteErrorTest, LongMessagesKeepTheirLineEnds) {
    const std::string path = "/d/" + std::string(400, 'n') + ".PLX";
    Pallasiteerror error(-2021, path.c_str());
    const std::string message = error.message();
    ASSERT_EQ(message.size(), Pallasiteerror::kMessageLength);
    EXPECT_EQ(message.substr(0, 10), std::string(10, 'n'));
    EXPECT_EQ(message.substr(message.size() - 2), "\n\n");

    error.setCode(-2001);
    EXPECT_EQ(std::string(error.err_str("/a/b.PLX")),
              "b.PLX  create_PDS_data(): No data items to process.\n\n");
}

// Everything from ".CSV" on is replaced by ".LBL", so "dir/PROD.CSV.CSV" gives "dir/PROD.LBL". A
// name without it gets ".LBL" appended, and null gives just ".LBL".
TEST(PallasiteErrorTest, ProductLabelNames) {
    EXPECT_EQ(ProductLabelName("PROD.CSV"), "PROD.LBL");
    EXPECT_EQ(ProductLabelName("dir/PROD.CSV.CSV"), "dir/PROD.LBL");
    EXPECT_EQ(ProductLabelName("PROD"), "PROD.LBL");
    EXPECT_EQ(ProductLabelName(nullptr), ".LBL");
}

// The error routine with hooks that record what it did.
struct Recorder {
    int closed = 0, freed = 0, released = 0;
    // dataFileName points into the member data, and the hooks capture this, so the Recorder must
    // outlive the site it returns.
    PallasiteErrorSite Site(const std::string &dataFile, bool interactive) {
        data = dataFile;
        PallasiteErrorSite site;
        site.documentPath = "/home/u/run.PLX";
        site.dataFileName = data.c_str();
        site.interactive = interactive;
        site.closeProducts = [this] { ++closed; };
        site.freeBuffers = [this] { ++freed; };
        site.releaseRun = [this] { ++released; };
        return site;
    }
    std::string data;
};

// The non-fatal -2018 returns 0 at once: no hook runs and the product stays.
TEST(HandlePallasiteErrorTest, NonFatalCodeReturnsAndTouchesNothing) {
    TempDirectory dir;
    WriteFile(dir.file("P.CSV"), "x");
    Recorder r;
    EXPECT_EQ(HandlePallasiteError(r.Site(dir.file("P.CSV"), false), -2018, 1), 0);
    EXPECT_EQ(r.closed + r.freed + r.released, 0);
    EXPECT_TRUE(PathExists(dir.file("P.CSV")));
}

// Window mode throws a heap-allocated Pallasiteerror pointer that the catcher deletes. Close and
// release run once, and free runs only when the flag is 1. P.CSV and P.LBL go only when the site's
// data file is the product's CSV.
TEST(HandlePallasiteErrorTest, WindowModeThrowsAndRemovesOnlyThisRunsProduct) {
    struct Case {
        std::string dataFile;  // relative to the directory; "" for none
        uint8_t freeBuffers;
        bool removed;  // the files of product P are gone afterwards
    };
    const std::vector<Case> cases = {
        {"", 0, false},       // before the product was named
        {"P", 1, false},      // named, no chunk written: an earlier P stays
        {"P.CSV", 1, true},   // from the first chunk on
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dataFile);
        TempDirectory dir;
        WriteFile(dir.file("P.CSV"), "rows");
        WriteFile(dir.file("P.LBL"), "label");
        Recorder r;
        // An empty case passes an empty name, not the directory's path.
        std::string name = c.dataFile.empty() ? "" : dir.file(c.dataFile);
        Pallasiteerror *caught = nullptr;
        try {
            HandlePallasiteError(r.Site(name, true), -2031, c.freeBuffers);
        } catch (Pallasiteerror *error) {
            caught = error;
        }
        ASSERT_NE(caught, nullptr);
        EXPECT_EQ(caught->code(), -2031);
        EXPECT_EQ(std::string(caught->message()),
                  "run.PLX  " + std::string(ConverterErrorText(-2031)) + "\n\n");
        delete caught;
        EXPECT_EQ(r.closed, 1);
        EXPECT_EQ(r.freed, c.freeBuffers);
        EXPECT_EQ(r.released, 1);
        EXPECT_EQ(PathExists(dir.file("P.CSV")), !c.removed);
        EXPECT_EQ(PathExists(dir.file("P.LBL")), !c.removed);
    }
}

// In batch mode, exit(-1) shows up as status 255. The CSV is removed although its label never
// existed.
TEST(HandlePallasiteErrorTest, BatchModePrintsTheMessageAndExitsMinusOne) {
    TempDirectory dir;
    WriteFile(dir.file("P.CSV"), "rows");  // the label was never written
    Recorder r;
    PallasiteErrorSite site = r.Site(dir.file("P.CSV"), false);
    // The handler exits the process, so it runs in a child process whose exit status and output
    // are collected.
    auto child = RunInChild([&] {
        HandlePallasiteError(site, -2001, 0);
        return 0;  // not reached
    });
    EXPECT_EQ(child.exitStatus, 255);
    EXPECT_EQ(child.out, "run.PLX  create_PDS_data(): No data items to process.\n\n");
    EXPECT_FALSE(PathExists(dir.file("P.CSV")));
}

}  // namespace
