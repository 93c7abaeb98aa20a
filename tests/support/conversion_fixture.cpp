/*
 * Builds one whole conversion run for a test. The constructor clears the module-wide state of the
 * ORVE, VIDF, PIDF, promote and CSV code, then builds the data set and a document for source
 * P/M/E/I/ABC. It also moves into the work directory and sends the run's dialogs to notices_. A
 * test then adds items and a period, and Run writes the PIDF under HOME and calls create_PDS_data,
 * turning a thrown Pallasiteerror into a code and message. Product, WorkFiles and the free CSV and
 * label helpers read the results, and the destructor undoes the resets and the directory change.
 */
#include "conversion_fixture.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "convert/continuation.h"
#include "convert/csv_writer.h"
#include "convert/pallasite_error.h"
#include "convert/run.h"
#include "describe/pidf_testing.h"
#include "describe/vidf_testing.h"
#include "orve/orve_testing.h"
#include "promote/promote_testing.h"

namespace pallasite::testing {

ConversionFixture::ConversionFixture(VidfModel vidf, OrveLayout layout,
                                     CataloguedSource::Options catalogue)
    : home_env_("HOME", home_.path()) {
    // Module-wide state is cleared before the data set and document are built, so every fixture
    // starts from the same state.
    OrveResetForTesting();
    ResetVIDFForTesting();
    PidfResetForTesting();
    PromoteResetForTesting();
    ClearContinuationFailed();
    ResetCsvOutput();
    set_ = std::make_unique<OrveDataSet>(std::move(vidf), layout, std::move(catalogue));
    doc_ = std::make_unique<Pallasitedata>();
    OrveSource *source = doc_->source();
    // The five names fill the slots in order, so kSourceSlotCount must not exceed the five entries
    // here.
    const char *names[] = {"P", "M", "E", "I", "ABC"};
    for (int i = 0; i < kSourceSlotCount; ++i) {
        std::snprintf(source->slots[i].text, sizeof source->slots[i].text, "%s", names[i]);
        source->slots[i].value = 1;
    }
    // The source record and the document carry the same key, so both name the data set built
    // above.
    source->dataKey = set_->key();
    doc_->setDataKey(set_->key());
    doc_->setSourceSelected(1);
    doc_->setInteractive(1);
    doc_->setPath("/docs/run.PLX");
    // If getcwd fails, old_cwd_ stays empty and the destructor leaves the directory alone.
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd))
        old_cwd_ = cwd;
    // The run writes its products relative to the current directory, so they land in work_; a
    // failed chdir fails the test but construction goes on.
    EXPECT_EQ(::chdir(work_.path().c_str()), 0);
    // The first callback keeps each notice as "title: text"; the second answers every question
    // with true, so no dialog waits for a user.
    SetRunDialogs({[this](int, const std::string &title, const std::string &text) {
                       notices_.push_back(title + ": " + text);
                   },
                   [](const std::string &) { return true; }});
}

ConversionFixture::~ConversionFixture() {
    // The notice callback captures this, so it is unhooked before the members it writes to go
    // away; the document is released before the module resets.
    SetRunDialogs({});
    doc_.reset();
    OrveResetForTesting();
    ResetVIDFForTesting();
    PidfResetForTesting();
    PromoteResetForTesting();
    ResetCsvOutput();
    if (!old_cwd_.empty()) {
        EXPECT_EQ(::chdir(old_cwd_.c_str()), 0);
    }
}

Dsrc_Data *ConversionFixture::AddItem(int16_t sensor, int8_t ancillary, int16_t data_unit,
                                      int16_t scan_unit) {
    // The item number is one more than the list's current length, so the first item is 1 and the
    // second is 2.
    auto item = std::make_unique<Dsrc_Data>(LinkCount(*doc_->sourceList()) + 1);
    Att_Data *att = item->attData();
    att->setSensorGroup(1);
    // The component is the sensor plus one: sensor 0 gets component 1.
    att->setSensorComponent(static_cast<int16_t>(sensor + 1));
    att->setSensorNumber(sensor);
    att->setDataUnit(data_unit);
    att->setScanUnit(scan_unit);
    att->setAncillaryData(ancillary);
    LinkList **list = doc_->sourceList();
    *list = LinkAppend(*list, item.get());
    // The document's list now holds the item, so ownership is released; the raw pointer lets the
    // test adjust its attributes.
    return item.release();
}

void ConversionFixture::Period(int year, int day, int start_second, int stop_second,
                               int32_t start_ns, int32_t stop_ns) {
    OrveTime *t = doc_->timeRecord();
    OrveTimeSetStart(t, year, day, start_second);
    OrveTimeSetStop(t, year, day, stop_second);
    // Both residuals are in nanoseconds, so start_ns 500 means half a microsecond past
    // start_second.
    OrveTimeSetStartResidual(t, kResidualNanoseconds, start_ns);
    OrveTimeSetStopResidual(t, kResidualNanoseconds, stop_ns);
}

// HOME points at home_ for the fixture's lifetime, so this is where the run looks for the source's
// PIDF.
void ConversionFixture::WritePidf() { pidf_.Write(home_.path() + "/SCF/ABC.pidf.v2"); }

int ConversionFixture::Run() {
    WritePidf();
    // Cleared so a message from an earlier Run does not survive a later successful one.
    error_.clear();
    try {
        create_PDS_data(doc_.get());
    } catch (Pallasiteerror *e) {
        // The error is thrown by pointer, so its code and message are copied before it is deleted.
        const int code = e->code();
        error_ = e->message();
        delete e;
        return code;
    }
    return 0;
}

std::string ConversionFixture::ProductName() const {
    std::string name = doc_->dataFileName();
    // Cuts at the first ".CSV": "X.CSV" gives "X"; with no ".CSV", find returns npos and the whole
    // name is kept.
    return name.substr(0, name.find(".CSV"));
}

std::string ConversionFixture::Product(const std::string &extension) const {
    const std::string path = work_.file(ProductName() + extension);
    return PathExists(path) ? ReadFile(path) : "";
}

std::vector<std::string> ConversionFixture::WorkFiles() const {
    std::vector<std::string> names;
    // An unreadable directory gives an empty list.
    if (DIR *dir = ::opendir(work_.path().c_str())) {
        while (const dirent *e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(dir);
    }
    // readdir's order is unspecified, so the names are sorted to compare the same way each run.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> CsvRows(const std::string &text) {
    std::vector<std::string> rows;
    size_t start = 0;
    while (start < text.size()) {
        // Text after the last CR LF fails the test and is dropped from the rows.
        const size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a row without CR LF";
        if (end == std::string::npos)
            break;
        rows.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return rows;
}

size_t CsvFieldCount(const std::string &row) {
    // Counting starts at one, so an empty row has one field; "\"a,b\",c" has two, because the
    // quoted comma does not count.
    size_t n = 1;
    bool quoted = false;
    for (char c : row) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            ++n;
    }
    return n;
}

std::string LabelValue(const std::string &label, const std::string &keyword) {
    size_t start = 0;
    while (start < label.size()) {
        size_t end = label.find("\r\n", start);
        if (end == std::string::npos)
            end = label.size();
        const std::string line = label.substr(start, end - start);
        const size_t k = line.find_first_not_of(' ');
        // The keyword must be the line's first word and be followed by a space, so "ROWS" does not
        // match "ROWS_X".
        if (k != std::string::npos && line.compare(k, keyword.size(), keyword) == 0 &&
            line.size() > k + keyword.size() && line[k + keyword.size()] == ' ') {
            // The value is whatever follows the first "= ": "  ROWS = 12" gives "12".
            const size_t eq = line.find("= ");
            if (eq != std::string::npos)
                return line.substr(eq + 2);
        }
        // A last line without CR LF sets end to the size, so start passes it and the loop stops.
        start = end + 2;
    }
    return "";
}

}  // namespace pallasite::testing
