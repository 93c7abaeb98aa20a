#include "sample_mission.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "catalogue/catalogue.h"
#include "catalogue/datakey.h"
#include "catalogue_file.h"
#include "config_tree.h"
#include "convert/pallasitedata.h"
#include "dbase_file.h"
#include "orve_writer.h"
#include "pidf_writer.h"
#include "vidf_writer.h"

namespace pallasite::sample {

namespace {

using testing::CatalogueFixture;
using testing::CatalogueTime;
using testing::ConfigTree;
using testing::DbaseWriter;
using testing::OrveDataFile;
using testing::OrveDataRecord;
using testing::OrveHeader;
using testing::OrveHeaderFile;
using testing::OrveLayout;
using testing::PidfWriter;
using testing::VidfModel;
using testing::VidfTable;

const std::vector<std::string> kNames = {"PALLAS", "PALLAS-1", "PLASMA", "IONSPEC", "IONS"};
constexpr int kYear = 2026;
constexpr int kDay = 45;
constexpr int kFirstFileMsec = 10 * 3600000;  // 10:00
constexpr int kFileMsec = 3600000;            // one hour per file
constexpr int kSteps = 8;
constexpr int kRecordMs = 1000;  // the span of one record (its sweep through the eight steps)
constexpr int kSensors = 2;

// A header offset per set; the records grow beyond 64 bytes only when more than two sets do not
// fit (each set 16 bytes, each offset 4).
OrveLayout Layout(const SampleOptions &options) {
    const int sets = options.setsPerRecord;
    return OrveLayout{.max_nss = sets,
                      .data_len = static_cast<uint32_t>(std::max(64, 32 + 20 * sets)),
                      .nano = options.nanoseconds != 0,
                      .width = 8};
}

// Two 8-bit anodes stepping through eight energies. Table 0 reads the counts whole, table 1
// scales the counts to a flux (the polynomial 0 + 2.5x, for anode 0 with the option's square
// term), table 2 gives each step's energy.
VidfModel Description(const SampleOptions &options) {
    const OrveLayout layout = Layout(options);
    VidfModel m;
    m.mission = "PALLAS-1";
    m.spacecraft = "PALLAS-1";
    m.experiment = "PLASMA";
    m.instrument = "IONSPEC";
    m.contact = {"Sample Data Centre", "Pallasite project"};
    m.sensors = {{"ANODE 0", 0, 8, 0, 0, {}}, {"ANODE 1", 0, 8, 0, 0, {}}};
    m.statuses = {{"MODE", 2}};
    m.qual_names = {"GOOD", "NOISY"};
    m.smp_id = 1;
    m.sen_mode = static_cast<uint8_t>(options.senMode);
    m.da_method = 0;
    m.swp_len = kSteps;
    m.max_nss = layout.max_nss;
    m.data_len = static_cast<int32_t>(layout.data_len);
    m.header_format = 1;
    m.max_packing = kSteps;
    m.nano_defined = layout.nano ? 1 : 0;
    m.phi_method = 0;
    m.data_lat_units = -3;
    m.swp_reset_units = -3;
    m.sen_reset_units = -3;

    VidfTable counts;
    counts.var = 0;
    counts.format = {0, 0};
    counts.offset = {0, 0};
    counts.sca_sz = -2;
    counts.scale = {0, 0};
    for (int i = 0; i < 256; ++i)
        counts.values.push_back(i);
    counts.ele_sz = static_cast<int32_t>(counts.values.size());

    VidfTable flux;
    flux.var = 1;
    flux.format = {2, 2};
    flux.offset = {0, 0};
    flux.values = {std::bit_cast<int32_t>(0.0f), std::bit_cast<int32_t>(2.5f * options.fluxScale)};
    if (options.anode0FluxSquare != 0.0f) {
        flux.format = {3, 2};
        flux.values.push_back(std::bit_cast<int32_t>(options.anode0FluxSquare));
    }
    flux.ele_sz = static_cast<int32_t>(flux.values.size());

    VidfTable energy;
    energy.var = 2;
    energy.format = {0, 0};
    energy.offset = {0, 0};
    energy.sca_sz = -2;
    energy.scale = {0, 0};
    energy.values = SampleEnergies();
    energy.ele_sz = static_cast<int32_t>(energy.values.size());

    m.tables = {counts, flux, energy};
    return m;
}

PidfWriter PlotDescription(const SampleOptions &options) {
    PidfWriter w(kNames[4]);
    w.Float("version", 2.0f)
        .String("institution", "Pallasite sample data")
        .String("project", kNames[0])
        .String("mission", kNames[1])
        .String("experiment", kNames[2])
        .String("instrument", kNames[3])
        .String("vinst", kNames[4])
        // Data quality, mode, scan and sensors.
        .Int("data_type_mask", 0x1b)
        .Int("plot_avail_flag", 1)
        .Int("instrument_dep", 1);
    w.AddUnit(kSampleUnitCounts, {.min = 0.0f,
                                  .max = 255.0f,
                                  .short_description = "counts",
                                  .long_description = "Counts",
                                  .label = "counts",
                                  .tables = {0},
                                  .operators = {0}});
    w.AddUnit(kSampleUnitFlux, {.min = 0.0f,
                                .max = 640.0f,
                                .short_description = "flux",
                                .long_description = "Ion flux",
                                .label = "1/(cm^2 s sr)",
                                .tables = {0, 1},
                                .operators = {0, 0}});
    w.AddUnit(kSampleUnitEnergy, {.min = 10.0f,
                                  .max = 1280.0f,
                                  .short_description = "energy",
                                  .long_description = "Energy",
                                  .label = "eV",
                                  .tables = {2},
                                  .operators = {0}});
    w.AddUnit(kSampleUnitMode, {.min = 0.0f,
                                .max = 1.0f,
                                .short_description = "mode",
                                .long_description = "Instrument mode",
                                .label = "mode"});
    for (int s = 0; s < kSensors; ++s)
        w.AddSensor({.name = "ANODE " + std::to_string(s),
                     .component = "A" + std::to_string(s),
                     .group = 0,
                     .units = {kSampleUnitCounts, kSampleUnitFlux},
                     .scan_block = 0,
                     .source = 'O'});
    if (options.scfSensor)
        w.AddSensor({.name = "MOMENTS",
                     .component = "M",
                     .group = 0,
                     .units = {kSampleUnitCounts},
                     .source = 'S',
                     .scf_filename = "moments.scf"});
    w.AddScan({{.units_index = kSampleUnitEnergy, .spacing = 'F'}});
    w.AddMode({.pidf_num = 0, .vidf_num = 0, .name = "MODE", .units = {kSampleUnitMode}});
    w.AddGroup("IONS");
    w.AddUnit(kSampleUnitQuality, {.min = 0.0f,
                                   .max = 1.0f,
                                   .short_description = "quality",
                                   .long_description = "Data quality",
                                   .label = "quality"});
    w.String("DataQual.name", "QUALITY")
        .Int("DataQual.num_units", 1)
        .Ints("DataQual.unit_number", {kSampleUnitQuality});
    return w;
}

std::string Absolute(const std::string &root) {
    std::filesystem::create_directories(root);
    return std::filesystem::absolute(root).lexically_normal().string();
}

// A data-set file's path without its kind letter: named, as the catalogue names it, after the
// begin time of its catalogue row.
std::string Stem(const std::string &post, CatalogueTime begin) {
    char name[64];
    dbMakeFileName(kNames[4].c_str(), static_cast<uint16_t>(begin.year),
                   static_cast<uint16_t>(begin.day), begin.msec, 'I', name, sizeof name);
    std::string stem = post + "/" + name;
    stem.pop_back();
    return stem;
}

// The conversion document of the sample: both anodes in flux with the energy scan and the mode,
// the quality column on, over the whole period.
void WriteDocument(const SampleMission &mission, const std::string &path) {
    Pallasitedata doc;
    OrveTime *t = doc.timeRecord();
    OrveTimeSetStart(t, mission.begin.year, mission.begin.day, mission.begin.msec / 1000);
    OrveTimeSetStop(t, mission.end.year, mission.end.day, (mission.end.msec + 999) / 1000);

    PDS_Data *p = doc.pdsData();
    p->setTargetName("SOLAR WIND");
    p->setInstrumentHostName("PALLAS-1");
    p->setInstrumentHostId("P1");
    p->setInstrumentName("ION SPECTROMETER");
    p->setInstrumentId("IONSPEC");
    p->setMissionName("PALLAS");
    p->setProducerId("PALLASITE");
    p->setProducerFullName("PALLASITE SAMPLE DATA");
    p->setDataSetId("P1-SW-IONSPEC-2-SAMPLE-V1.0");
    p->setDescription(
        "Ion flux of the two anodes of the sample ion spectrometer over its energy "
        "sweep, with the instrument mode and the data quality.");
    p->setNote("Generated sample data; the values follow a fixed pattern.");
    p->setDataFormat("E13.6");

    OrveSource *s = doc.source();
    for (int i = 0; i < kSourceSlotCount; ++i) {
        s->slots[i].value = 1;
        std::snprintf(s->slots[i].text, kSdvTextSize, "%s", kNames[static_cast<size_t>(i)].c_str());
    }
    s->dataKey = mission.key;
    doc.setDataKey(mission.key);
    doc.setSourceSelected(1);

    for (int sensor = 0; sensor < kSensors; ++sensor) {
        auto *item = new Dsrc_Data(sensor + 1);
        Att_Data *a = item->attData();
        a->setSensorGroup(1);
        a->setSensorComponent(static_cast<int16_t>(sensor + 1));
        a->setSensorNumber(static_cast<int16_t>(sensor));
        a->setDataUnit(2);  // the second of the sensor's units: flux
        a->setScanUnit(1);  // energy
        a->setAncillaryData(kAncillaryScan | kAncillaryMode);
        a->setTypesMask(kAncillaryScan | kAncillaryMode);
        *doc.sourceList() = LinkAppend(*doc.sourceList(), item);
    }
    doc.setReturnDataQuality(1);
    if (doc.save(path.c_str()) != 1)
        throw std::runtime_error("cannot write the document " + path);
}

// The catalogue's rows of the source: its header and data files' and its descriptions', each
// a begin and an end.
struct CatalogueRows {
    std::vector<std::pair<CatalogueTime, CatalogueTime>> files, descriptions;
};

// Writes the catalogue of the rows under the data directory: the SQLite file orve.db3, or the
// own store's tables under data/db (the configuration's "DatabasePath"). Returns the source's
// data key.
uint32_t WriteCatalogue(const std::string &data, const SampleOptions &options,
                        const CatalogueRows &rows) {
    if (options.ownStore) {
        DbaseWriter files, descriptions;
        for (const auto &[begin, end] : rows.files)
            files.Add(kNames[4], begin, end);
        for (const auto &[begin, end] : rows.descriptions)
            descriptions.Add(kNames[4], begin, end);
        const std::string base = testing::OwnStoreBase(data + "/db", kNames);
        files.Write(base + ".HD");
        descriptions.Write(base + ".I");
        // The store's key packs the positions of the source's names in the configuration tree,
        // where each is the only one of its level.
        uint32_t key = 0;
        DataKeyEncode(1, 1, 1, 1, 1, &key);
        return key;
    }
    const std::string catalogueFile = data + "/orve.db3";
    std::filesystem::remove(catalogueFile);
    CatalogueFixture catalogue(catalogueFile);
    const uint32_t key =
        catalogue.AddHierarchy(kNames[0], kNames[1], kNames[2], kNames[3], kNames[4]);
    for (const auto &[begin, end] : rows.files)
        catalogue.AddHdEntry(key, begin, end);
    for (const auto &[begin, end] : rows.descriptions)
        catalogue.AddVEntry(key, begin, end);
    return key;
}

// A record of the sample as written: its time, its index r in the whole period (its counts are
// SampleCounts(r, ...)), its steps, the mode of its header and whether that header flags it
// noisy.
struct SampleRecord {
    uint32_t time;
    int r, steps, mode;
    bool noisy;
};

// Appends the header of a record's kind (its steps, quality and mode); returns its offset.
uint32_t AddHeader(OrveHeaderFile *headers, const SampleRecord &kind) {
    std::vector<uint16_t> stepValues;
    for (int j = 0; j < kind.steps; ++j)
        stepValues.push_back(static_cast<uint16_t>(j));
    OrveHeader h;
    h.Year(kYear).Day(kDay).Times(kRecordMs, 0, 0, 0).Steps(stepValues).Sensors({0, 1});
    h.Quality({static_cast<uint8_t>(kind.noisy), static_cast<uint8_t>(kind.noisy)});
    h.Modes({static_cast<uint8_t>(kind.mode)});
    return headers->Add(h);
}

// Appends the record under the header at headerOffset.
void AddRecord(OrveDataFile *records, const SampleOptions &options, const SampleRecord &w,
               uint32_t headerOffset) {
    OrveDataRecord rec;
    const size_t sets = static_cast<size_t>(options.setsPerRecord);
    rec.Time(w.time).SpinPeriod(6000).Offsets(std::vector<uint32_t>(sets, headerOffset));
    if (options.nanoseconds != 0)
        rec.Nano(options.nanoseconds);
    testing::OrveSensorSet set;
    for (int s = 0; s < kSensors; ++s)
        for (int j = 0; j < w.steps; ++j)
            set.samples.push_back(SampleCounts(w.r, s, j));
    for (size_t k = 0; k < sets; ++k)
        rec.AddSet(set);
    records->Add(rec);
}

}  // namespace

const std::vector<int32_t> &SampleEnergies() {
    static const std::vector<int32_t> energies = {10, 20, 40, 80, 160, 320, 640, 1280};
    return energies;
}

uint32_t SampleCounts(int r, int s, int j) {
    // A peak near the middle of the sweep, brighter on anode 1, with a slow ripple.
    static const int peak[kSteps] = {3, 8, 20, 41, 60, 44, 19, 6};
    return static_cast<uint32_t>(peak[j] * (2 + s) + (7 * r + 3 * j) % 13);
}

SampleMission WriteSampleMission(const std::string &rootPath, const SampleOptions &options) {
    SampleMission mission;
    mission.root = Absolute(rootPath);
    mission.quarnHome = mission.root + "/quarn";
    mission.names = kNames;
    const std::string data = mission.quarnHome + "/data";
    const std::string post = data + "/post";
    const std::string pidfDir = mission.quarnHome + "/pidf";
    std::filesystem::create_directories(post);
    std::filesystem::create_directories(pidfDir);

    // Configuration: one source with its file directories (a final '%' keeps a path as it stands,
    // without the source's level names appended); quarn.cfg selects the catalogue. The own
    // store's "DatabasePath" gets the names of the project, mission and experiment appended. No
    // promotion server ("NetID"): every file is on line, and a period the catalogue has no rows
    // for is then reported as having no data, without trying to reach a server.
    ConfigTree config;
    const std::vector<std::string> project{kNames[0]};
    config.AddSource(kNames);
    std::vector<std::pair<const char *, std::string>> items = {
        {"PostTimePath", post + "%"}, {"RealTimePath", data + "/rt%"}, {"PidfPath", pidfDir + "%"}};
    if (options.ownStore)
        items.emplace_back("DatabasePath", data + "/db");
    for (const auto &[item, value] : items)
        config.AddItem(item, {value}).SetItem(project, item, {value});
    if (options.ownStore)
        config.SetQuarnCfg("QUARN_DB_TYPE", "Nalo");
    else
        config.SetQuarnCfg("QUARN_DB_TYPE", "SQLite")
            .SetQuarnCfg("QUARN_DATA", data)
            .SetQuarnCfg("QUARN_DB_NAME", "orve");
    config.Write(mission.quarnHome + "/config");

    CatalogueRows rows;

    const OrveLayout layout = Layout(options);
    const VidfModel vidf = Description(options);
    const int firstFileMsec = options.firstFileHour * kFileMsec;
    if (options.files < 1 || options.firstFileHour < 0 || options.fileSpacingHours < 1 ||
        options.firstFileHour + (options.files - 1) * options.fileSpacingHours >= 24)
        throw std::invalid_argument("the sample's files must lie within day 45");
    if (options.setsPerRecord < 1)
        throw std::invalid_argument("a record of the sample holds one sensor set or more");
    if (options.extraRowSecondEndMs >= 0 && (!options.ownStore || options.extraRowBeginMs < 0))
        throw std::invalid_argument("only the own store catalogues the further row's files twice");
    if (options.rowEndFile >= options.files ||
        (options.rowEndFile >= 0 && options.rowEndFileMs < 0))
        throw std::invalid_argument("the row end given is not that of one of the sample's files");
    if (options.stepsChangeFile < 0 || options.stepsChangeFile >= options.files)
        throw std::invalid_argument("the file whose steps change is not one of the sample's files");
    // The previous file's last record, for the copies that begin the next file.
    std::optional<SampleRecord> previousLast;
    for (int file = 0; file < options.files; ++file) {
        const int first = firstFileMsec + file * options.fileSpacingHours * kFileMsec;
        const int count = file == 0 && options.firstFileRecords >= 0 ? options.firstFileRecords
                                                                     : options.recordsPerFile;
        // The changing file's records from stepsChangeAtRecord on hold secondFileSteps steps;
        // the second file holds them throughout unless it is the changing one.
        const bool changes = file == options.stepsChangeFile && options.secondFileSteps > 0 &&
                             options.stepsChangeAtRecord >= 0;
        const int steps =
            file == 1 && options.secondFileSteps > 0 && !changes ? options.secondFileSteps : kSteps;
        // Headers: the mode is 0 in the first file and 1 in the second, where every third record
        // is noisy; header[changed][noisy].
        OrveHeaderFile headers;
        uint32_t header[2][2] = {};
        for (int changed = 0; changed < (changes ? 2 : 1); ++changed)
            for (int noisy = 0; noisy < 2; ++noisy)
                header[changed][noisy] = AddHeader(
                    &headers, {0, 0, changed ? options.secondFileSteps : steps, file, noisy != 0});
        OrveDataFile records(layout);
        if (previousLast && options.repeatLastRecord > 0) {
            const uint32_t copyHeader = AddHeader(&headers, *previousLast);
            for (int copy = 0; copy < options.repeatLastRecord; ++copy)
                AddRecord(&records, options, *previousLast, copyHeader);
        }
        for (int i = 0; i < count; ++i) {
            const int changed = changes && i >= options.stepsChangeAtRecord ? 1 : 0;
            const bool badTime = file == 0 && i == options.badTimeRecord;
            const bool redated = file == 0 && i == options.redatedRecord;
            const bool noisy = file == 1 && i % 3 == 1;
            const SampleRecord w{badTime   ? 0xFFFFFFFFu
                            : redated ? options.redatedMs
                                      : static_cast<uint32_t>(first + i * options.recordSpacingMs),
                            file * options.recordsPerFile + i,
                            changed ? options.secondFileSteps : steps, file, noisy};
            AddRecord(&records, options, w, header[changed][noisy ? 1 : 0]);
            previousLast = w;
            if (file == 0 && i == options.losAfterRecord)
                records.Add(OrveDataRecord::Los());
        }
        records.Add(OrveDataRecord::NextFile());

        const std::string stem = Stem(post, {kYear, kDay, first});
        headers.Write(stem + "H");
        records.Write(stem + "D");
        mission.files.insert(mission.files.end(), {stem + "H", stem + "D"});
        // The catalogue gives the period the records cover: from the first record's begin to the
        // last record's end (or as many ms after its begin as rowEndAfterLastRecordMs says), so
        // that the next file's start (just after that end) finds the next file; or, with nominal
        // rows, the file's whole hour.
        const int lastBegin = first + (count - 1) * options.recordSpacingMs;
        const int last = lastBegin + kRecordMs;
        const int rowEnd = file == options.rowEndFile ? options.rowEndFileMs
                           : file == 0 && options.firstRowEndMs >= 0 ? options.firstRowEndMs
                           : options.nominalRows ? first + kFileMsec
                                                 : lastBegin + options.rowEndAfterLastRecordMs;
        rows.files.push_back({{kYear, kDay, first}, {kYear, kDay, rowEnd}});
        mission.end = {kYear, kDay, last};
    }
    // A further row with files of its own, over a period of its own.
    if (options.extraRowBeginMs >= 0) {
        OrveHeaderFile headers;
        const uint32_t offset = AddHeader(&headers, {0, 0, kSteps, 0, false});
        OrveDataFile records(layout);
        for (int t = options.extraRowBeginMs, i = 0; t < options.extraRowEndMs;
             t += options.recordSpacingMs, ++i)
            AddRecord(&records, options, {static_cast<uint32_t>(t), i, kSteps, 0, false}, offset);
        records.Add(OrveDataRecord::NextFile());
        const std::string stem = Stem(post, {kYear, kDay, options.extraRowBeginMs});
        headers.Write(stem + "H");
        records.Write(stem + "D");
        mission.extraRowFiles = {stem + "H", stem + "D"};
        const CatalogueTime begin{kYear, kDay, options.extraRowBeginMs};
        const std::pair<CatalogueTime, CatalogueTime> own{begin,
                                                          {kYear, kDay, options.extraRowEndMs}};
        const std::pair<CatalogueTime, CatalogueTime> second{
            begin, {kYear, kDay, options.extraRowSecondEndMs}};
        if (options.extraRowSecondEndMs >= 0 && !options.secondEntryLast)
            rows.files.push_back(second);
        rows.files.push_back(own);
        if (options.extraRowSecondEndMs >= 0 && options.secondEntryLast)
            rows.files.push_back(second);
    }
    mission.begin = {kYear, kDay, firstFileMsec};

    // The descriptions cover the whole mission, not just its files: two periods that join where
    // the second file begins (a run across it meets a change of description) and reach from the
    // start of the day before the data to the start of the day after, so that a period that
    // begins before the data or between the files finds its description too. Each file is named
    // after its begin time and states the same period as its catalogue row.
    const CatalogueTime bounds[] = {
        {kYear, kDay - 1, 0}, {kYear, kDay, kFirstFileMsec + kFileMsec}, {kYear, kDay + 1, 0}};
    for (size_t i = 0; i + 1 < std::size(bounds); ++i) {
        const CatalogueTime &from = bounds[i], &to = bounds[i + 1];
        VidfModel described = vidf;
        described.s_year = from.year;
        described.s_day = from.day;
        described.s_msec = from.msec;
        described.e_year = to.year;
        described.e_day = to.day;
        described.e_msec = to.msec;
        const std::string path = Stem(post, from) + "V.v3";
        described.ToText().Write(path);
        rows.descriptions.push_back({from, to});
        mission.files.push_back(path);
    }
    mission.key = WriteCatalogue(data, options, rows);

    mission.pidf = pidfDir + "/" + kNames[4] + ".pidf.v2";
    PlotDescription(options).Write(mission.pidf);
    mission.document = mission.root + "/" + kSampleDocumentName + ".PLX";
    WriteDocument(mission, mission.document);
    return mission;
}

}  // namespace pallasite::sample
