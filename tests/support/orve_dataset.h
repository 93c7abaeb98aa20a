// Test support: a complete ORVE data set on disk, found through a real SQLite catalogue.
//
//   VidfModel vidf = ...;                         // the data set's description
//   OrveDataSet set(vidf, layout);                // source P/M/E/I/ABC, paths in a temp dir
//   OrveHeaderFile h; OrveDataFile d(layout); ... // the records
//   set.AddFile({2001, 10, 0}, {2001, 10, 3600000}, h, d);
//   file_open(set.key(), "", 0, 2001, 10, 0, 0, 2001, 10, 3600, 0, 0);
//
// Each playback file pair gets its catalogue rows (header/data and VIDF) and is written where
// the catalogue names it: <PostTimePath>/P/M/E/I/ABC<yyyy><ddd><hh><mm>H and ...D, with the
// description in text form at the same stem with "V.v3". Real-time files are ABCH and ABCD in
// <RealTimePath>/P/M/E/I. Opened with the extension "" the catalogue looks in these directories.
//
// A data set whose description changes over time catalogues each description with AddVidf;
// from the first AddVidf on, AddFile writes and catalogues only the header/data pair.
//
// A companion data set (a pitch-angle, potential, Euler-angle or start-of-spin source) lives in
// the same catalogue: its names are declared when the main set is made, and it gets its own
// hierarchy row, files and description:
//   OrveDataSet set(vidf, layout, OrveDataSet::WithCompanions({{"P", "M", "E", "I", "MAG"}}));
//   OrveDataSet mag(set, {"P", "M", "E", "I", "MAG"}, mag_vidf, mag_layout);
//   mag.AddFile(...);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "orve_writer.h"
#include "test_env.h"
#include "vidf_writer.h"

namespace pallasite::testing {

class OrveDataSet {
  public:
    OrveDataSet(VidfModel vidf, OrveLayout layout,
                CataloguedSource::Options options = CataloguedSource::Options());
    // A further data set of host's catalogue under the five names (declared with
    // WithCompanions when host was made).
    OrveDataSet(OrveDataSet &host, const std::vector<std::string> &names, VidfModel vidf,
                OrveLayout layout);
    // Options that declare further sources of the configuration.
    static CataloguedSource::Options WithCompanions(
        const std::vector<std::vector<std::string>> &names,
        CataloguedSource::Options options = CataloguedSource::Options());

    uint32_t key() const { return key_; }
    const OrveLayout &layout() const { return layout_; }
    CataloguedSource &source() { return *catalogued_; }
    VidfModel &vidf() { return vidf_; }

    // Writes one header/data pair covering [begin, end] with its description and catalogues
    // it. Returns the stem of its names (without the kind letter).
    std::string AddFile(CatalogueTime begin, CatalogueTime end, const OrveHeaderFile &headers,
                        const OrveDataFile &data);
    // Writes `vidf` as the description valid over [begin, end] (the period it states is set to
    // that) where the catalogue names it, and catalogues it.
    void AddVidf(CatalogueTime begin, CatalogueTime end, VidfModel vidf);
    // Writes the real-time files and catalogues a description covering [begin, end].
    void WriteRealTime(const OrveHeaderFile &headers, const OrveDataFile &data, CatalogueTime begin,
                       CatalogueTime end);
    // The real-time file names (kind letter 'H' or 'D').
    std::string RealTimeFile(char letter) const;
    // The playback file name of a pair that begins at `begin`.
    std::string PlaybackFile(CatalogueTime begin, char letter) const;

  private:
    void TakePaths();

    VidfModel vidf_;
    OrveLayout layout_;
    TempDirectory dir_;
    std::unique_ptr<CataloguedSource> source_;  // null for a companion
    CataloguedSource *catalogued_ = nullptr;    // this set's catalogue (its own or its host's)
    uint32_t key_ = 0;
    std::string post_, real_;  // the two directories as the catalogue gives them
    std::string virt_;
    bool own_vidfs_ = false;  // the descriptions are catalogued by AddVidf
};

}  // namespace pallasite::testing
