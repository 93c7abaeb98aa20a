// A small sample mission on disk: everything a conversion run needs, laid out where the run
// looks for it.
//
//   <root>/quarn/config/PROJECTS.cfg, DB.cfg, quarn.cfg   the configuration (QUARN_HOME=<root>/quarn);
//                                                      quarn.cfg selects the catalogue
//   <root>/quarn/data/orve.db3                         the catalogue (hierarchy, hd_entries, v_entries)
//   or, in the own store (ownStore), under <root>/quarn/data/db ("DatabasePath"):
//     PALLAS/PALLAS-1/PLASMA/Database/IONSPEC.HD.DBF, .NDX   the header and data files' rows
//     PALLAS/PALLAS-1/PLASMA/Database/IONSPEC.I.DBF, .NDX    the descriptions' rows
//   <root>/quarn/data/post/<virt><yyyy><ddd><hh><mm>H, D   header and data files
//   <root>/quarn/data/post/<virt><yyyy><ddd><hh><mm>V.v3   description files (VIDF)
//   <root>/quarn/pidf/<virt>.pidf.v2                   the plot description ("PidfPath")
//   <root>/SAMPLE.PLX                                  the conversion document: both anodes in
//                                                      flux with their energy scan and the mode,
//                                                      the data-quality column on, the whole period
//
// The instrument: an ion spectrometer with two anodes (sensors 0 and 1) stepping through eight
// energies (the scan), one mode byte and a data-quality byte per record. The data cover two
// consecutive files of one hour each (day 45 of 2026 from 10:00 and from 11:00), one record every
// 30 seconds; in the second file the mode is 1 and every third record (the second, fifth, ...) is
// flagged noisy. Two descriptions cover the mission: day 44 00:00 to day 45 11:00 and day 45
// 11:00 to day 46 00:00, so that every period from the day before the data to the day after
// finds its description, and a run across 11:00 meets a change of description. The
// configuration names no promotion server: everything is on line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pallasite::sample {

// A (year, day of year, millisecond of day) time.
struct SampleTime {
    int year;
    int day;
    int msec;
};

struct SampleOptions {
    int recordsPerFile = 120;  // one record every recordSpacingMs
    int recordSpacingMs = 30000;
    // A loss-of-signal indicator after this record of the first file (-1: none).
    int losAfterRecord = -1;
    // This record of the first file carries the time 0xFFFFFFFF, not a millisecond of day (-1:
    // none).
    int badTimeRecord = -1;
    // This record of the first file carries the time redatedMs instead of its own (-1: none), as
    // a damaged record or a reset instrument clock would.
    int redatedRecord = -1;
    uint32_t redatedMs = 0;
    // Hourly files of day 45: how many, and the hour of the first (they must end within the
    // day).
    int files = 2;
    int firstFileHour = 10;
    // The catalogue rows cover each file's whole hour (10:00 to 11:00) instead of its records.
    bool nominalRows = false;
    // The second file's records hold this many energy steps (0: the same eight as the first).
    int secondFileSteps = 0;
    // Record times carry nanoseconds: record i of a file begins at i x spacing ms + this many ns.
    uint32_t nanoseconds = 0;
    // The PIDF adds a third sensor whose source is an SCF file (a source of another kind).
    bool scfSensor = false;
    // Anode 0's flux polynomial gains this coefficient of the squared counts (the table's format
    // becomes 3 for anode 0 and stays 2 for anode 1, at the same offset); 0: both anodes have
    // the same linear flux.
    float anode0FluxSquare = 0.0f;
    // The flux polynomial's linear term is 2.5 times this for both anodes (-1e6 gives fluxes of
    // millions, negative).
    float fluxScale = 1.0f;
    // From this record of stepsChangeFile on, the records hold secondFileSteps energy steps
    // (eight before it; -1: the samples per record change only between the files). The second
    // file holds secondFileSteps throughout unless it is stepsChangeFile.
    int stepsChangeAtRecord = -1;
    int stepsChangeFile = 0;  // counted from 0: the first file
    // Hours from one file's begin to the next one's (1: consecutive files; more leaves a gap
    // between them).
    int fileSpacingHours = 1;
    // The first file's catalogue row ends at this millisecond of day 45 (-1: as every row ends),
    // so that it may reach over the next file's row.
    int firstRowEndMs = -1;
    // The catalogue row of this file (counted from 0; -1: none) ends at rowEndFileMs of day 45
    // instead; an end before the file's begin makes a damaged row.
    int rowEndFile = -1;
    int rowEndFileMs = -1;
    // The catalogue is the own dBase store (quarn.cfg selects it) instead of the SQLite file:
    // the same rows, in the store's tables under "DatabasePath".
    bool ownStore = false;
    // Each file after the first begins with this many copies of the file before's last record
    // (its time, header and values), as a recorder that repeats a record at a file's start.
    int repeatLastRecord = 0;
    // Each file's catalogue row (unless nominalRows or firstRowEndMs say otherwise) ends this many
    // ms after its last record's begin: 1000, the default, at the last sample's end; 0 at the
    // last record's time.
    int rowEndAfterLastRecordMs = 1000;
    // The records of the first file (-1: recordsPerFile).
    int firstFileRecords = -1;
    // A further catalogue row of day 45 from extraRowBeginMs to extraRowEndMs (-1: none), with
    // files of its own holding a record every recordSpacingMs from its begin to before its end
    // (in mode 0, never noisy); they are named after its begin, which no other file may share.
    int extraRowBeginMs = -1;
    int extraRowEndMs = -1;
    // The further row's files are catalogued a second time with the same begin, ending at this
    // millisecond of day 45 (-1: not; an end before the begin makes a damaged entry). Only the own
    // store can hold it (the SQL catalogues' key forbids two rows of one begin); the second entry
    // stands before the further row's own in the store unless secondEntryLast.
    int extraRowSecondEndMs = -1;
    bool secondEntryLast = false;
    // Sensor sets per record, each with its own header offset (the same header) and the same
    // samples; under the default sensor mode each set begins 1 s after the one before.
    int setsPerRecord = 1;
    // The description's sensor mode (`sen_mode`): 3, the default, samples both anodes' whole
    // sweeps at once (1 s); 1 samples anode 1 a second after anode 0; 0 samples anode 1 after
    // anode 0's whole sweep (8 s later).
    int senMode = 3;
};

// What was written, for the caller's document and checks.
struct SampleMission {
    std::string root;                      // absolute
    std::string quarnHome;                 // root + "/quarn"
    std::vector<std::string> names;        // project, mission, experiment, instrument, virtual
    uint32_t key = 0;                      // the catalogue's data key of the source (the own
                                           // store's is packed from its tree positions)
    SampleTime begin{}, end{};             // the document's period: from the first record's
                                           // begin to 1 s after the last's (records of several
                                           // sets, or of sensors sampled in turn, reach past it)
    std::vector<std::string> files;        // every data-set file written: H and D of each data
                                           // file in order, then the two V.v3
    std::vector<std::string> extraRowFiles;  // H and D of the further row (extraRowBeginMs)
    std::string pidf;                      // the PIDF path
    std::string document;                  // the document's path (root + "/SAMPLE.PLX")
};

// The unit numbers of the sample's PIDF.
constexpr int32_t kSampleUnitCounts = 1;  // sensors: raw counts
constexpr int32_t kSampleUnitFlux = 2;    // sensors: counts x 2.5
constexpr int32_t kSampleUnitEnergy = 3;  // scan: energy of the step in eV
constexpr int32_t kSampleUnitMode = 4;    // mode: the mode byte
constexpr int32_t kSampleUnitQuality = 5;  // data quality: the quality byte

// The raw counts of sensor s at energy step j of record r (of the whole period).
uint32_t SampleCounts(int r, int s, int j);
// The energies of the eight steps, in eV.
const std::vector<int32_t> &SampleEnergies();

// The name of the sample's document without ".PLX", as "-FName" takes it.
inline constexpr const char *kSampleDocumentName = "SAMPLE";

// Writes the sample mission under root (made absolute; created when missing). Throws
// std::runtime_error when a file cannot be written.
SampleMission WriteSampleMission(const std::string &root, const SampleOptions &options = {});

}  // namespace pallasite::sample
