// Test support: a whole conversion run on a small data set written for the test.
//
//   ConversionFixture f(model, layout);            // catalogued data set, PIDF, document
//   f.set().AddFile(...);                          // the ORVE files (OrveDataSet)
//   f.pidf().AddUnit(3, {...}).AddSensor({...});   // the PIDF of the source "ABC"
//   f.AddItem(0);                                  // a data item on PIDF sensor 0, unit 1
//   f.Period(2001, 10, 3600, 3700);
//   f.Run();                                       // create_PDS_data in window mode
//   f.Product(".CSV");                             // the product's text ("" when missing)
//
// The run happens in a directory of its own (the products land there) with HOME in another
// (the PIDF goes to $HOME/SCF/ABC.pidf.v2). The document is interactive so that a fatal error
// comes back as the thrown error (Run returns its code and message); the run's notices are
// collected instead of being shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/pallasitedata.h"
#include "orve_dataset.h"
#include "pidf_writer.h"
#include "test_env.h"

namespace pallasite::testing {

class ConversionFixture {
  public:
    // `options`: the data set's catalogue (a SQLite file unless it says otherwise) and its
    // further sources (OrveDataSet::WithCompanions), whose data sets are made on set().
    ConversionFixture(VidfModel vidf, OrveLayout layout,
                      CataloguedSource::Options options = CataloguedSource::Options());
    ~ConversionFixture();
    ConversionFixture(const ConversionFixture &) = delete;
    ConversionFixture &operator=(const ConversionFixture &) = delete;

    OrveDataSet &set() { return *set_; }
    PidfWriter &pidf() { return pidf_; }
    Pallasitedata &doc() { return *doc_; }
    const std::string &home() const { return home_.path(); }
    const std::string &work() const { return work_.path(); }

    // Appends a data item on a PIDF sensor with a 1-based data-unit position, a scan-unit
    // position (-1: none) and the ANCILLARY_DATA bits.
    Dsrc_Data *AddItem(int16_t sensor, int8_t ancillary = 0, int16_t data_unit = 1,
                       int16_t scan_unit = -1);
    // The document's period: one day, from one second of day to another (nanoseconds too).
    void Period(int year, int day, int start_second, int stop_second, int32_t start_ns = 0,
                int32_t stop_ns = 0);

    // Writes the PIDF where the run looks for it (Run does it too).
    void WritePidf();
    // Writes the PIDF and runs create_PDS_data. Returns 0, or the code of the fatal error
    // thrown (its message in error()).
    int Run();
    const std::string &error() const { return error_; }
    // The run's notices, in order, each as "<title>: <text>".
    const std::vector<std::string> &notices() const { return notices_; }

    // The product file with this extension (".CSV", ".LBL"); "" when there is none. The
    // product name is the document's data-file name without ".CSV".
    std::string ProductName() const;
    std::string Product(const std::string &extension) const;
    // Names of the files in the run's directory.
    std::vector<std::string> WorkFiles() const;

  private:
    TempDirectory home_, work_;
    ScopedEnv home_env_;
    std::unique_ptr<OrveDataSet> set_;
    PidfWriter pidf_{"ABC"};
    std::unique_ptr<Pallasitedata> doc_;
    std::string old_cwd_;
    std::string error_;
    std::vector<std::string> notices_;
};

// The CSV text split into rows (each without its CR LF); a row that does not end in CR LF
// fails the calling test.
std::vector<std::string> CsvRows(const std::string &text);
// Fields of a CSV row (commas inside double quotes do not count).
size_t CsvFieldCount(const std::string &row);
// The value of a label keyword line ("ROWS" gives the text after "= "); "" when missing.
std::string LabelValue(const std::string &label, const std::string &keyword);

}  // namespace pallasite::testing
