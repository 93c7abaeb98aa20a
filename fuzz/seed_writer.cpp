// Writes the seed corpus of each fuzz target named on the command line into <folder>/<target>,
// made by the fixture writers of the tests: seed_writer <folder> <target>...
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "dbase_writer.h"
#include "golden_document.h"
#include "orve_writer.h"
#include "pidf_writer.h"
#include "sample_mission.h"
#include "samples.h"
#include "test_env.h"
#include "vidf_writer.h"

namespace fs = std::filesystem;
using namespace pallasite::testing;

namespace {

using Seeds = std::map<std::string, std::string>;  // file name -> bytes

// A configuration of the sample sources with items, defaults and values of their own.
void SampleConfig(ConfigFixture &config) {
    pallasite::fuzz::AddSampleSources(config);
    config.AddItem("PostTimePath", {"/data"})
        .AddItem("RealTimePath", {"$QUARN_DATA/rt"})
        .AddItem("DatabasePath", {"/db"})
        .AddItem("PidfPath")
        .AddItem("DataPromote", {"promote.sh", "-v"})
        .SetItem({"P"}, "PostTimePath", {"/p"})
        .SetItem({"P", "M", "E", "I", "ABC"}, "PidfPath", {"/pidf"})
        .SetItem({"Q", "N"}, "DataPromote", {"other.sh"});
    config.SetQuarnCfg("QUARN_DATA", "/data")
        .SetQuarnCfg("QUARN_DB_TYPE", "SQLite")
        .SetQuarnCfg("QUARN_CONFIG", "/etc/quarn config");
}

// A text of the sample configuration.
std::string SampleText(std::string (ConfigFixture::*text)() const) {
    ConfigFixture config;
    SampleConfig(config);
    return (config.*text)();
}

Seeds QuarnCfg() {
    ConfigFixture one;
    one.SetQuarnCfg("QUARN_DB_NAME", "orve");
    return {{"sample.cfg", SampleText(&ConfigFixture::quarnText)}, {"one.cfg", one.quarnText()}};
}

Seeds ProjectsCfg() {
    ConfigFixture one;
    one.AddSource({"P", "M", "E", "I", "V"});
    return {{"sample.cfg", SampleText(&ConfigFixture::projectsText)},
            {"one.cfg", one.projectsText()}};
}

Seeds DbCfg() {
    ConfigFixture defaults;
    pallasite::fuzz::AddSampleSources(defaults);
    defaults.AddItem("PostTimePath", {"/data"});
    return {{"sample.cfg", SampleText(&ConfigFixture::dbText)},
            {"defaults.cfg", defaults.dbText()}};
}

Seeds StrHierSeeds() {
    return {{"tree.sel",
             "alpha\n  a1\n    a1x\n  a2\n\tb-deep\nbeta\n      b1\n   b2\ngamma with blanks\n"}};
}

Seeds ParseFieldsSeeds() {
    return {{"record.txt",
             "# one record\nCHAR x\nSHORT 12\nINT -7\nFLOAT 1.5\nDOUBLE 2.25\n"
             "STRING a value: with words\nTEXT another text\nSKIP 1\nEND\nINT 9\nSTOP\nINT 3\n"}};
}

Seeds VidfTextSeeds() {
    VidfTextWriter small;
    small.Int("n_sensors", 1).Strings("Sensor0.name", {"A"}).Ints("Table0.values", {1, 2, 3});
    return {{"sample.V.v3", VidfModel::Sample().ToText().Text()}, {"small.V.v3", small.Text()}};
}

Seeds PidfSeeds() {
    PidfWriter small("ABC");
    small.AddUnit(3, {.tables = {1}, .operators = {2}}).AddSensor({.name = "S0", .units = {3}});
    return {{"sample.pidf.v2", PidfWriter::Sample().Text()}, {"small.pidf.v2", small.Text()}};
}

// Sensor-source blocks as the writer lays them out: a sensor of a calibration set, a mode, an
// unknown source with texts that hold blanks and colons, and one cut short.
Seeds SensorSourceSeeds() {
    const std::string source =
        "OrveSource\n   PROJECT P 1\n   SATELLITE M 1\n   EXPERIMENT E 1\n"
        "   INSTRUMENT I 1\n   VIRTUAL_INSTRUMENT ABC 1\nEND\n";
    return {{"calibration.txt", source +
                                    "OrveSensor\n   DATA_TYPE Calibration 3\n"
                                    "   SENSOR_GROUP neutrals 2\n   SENSOR_COMPONENT Ax 0\n"
                                    "   SENSOR Alpha 0\n   SCF beta.scf 1\n   CAL_SET gain 0\n"
                                    "   ELEM_NUM nostring 4\nEND\n"},
            {"mode.txt", source + "OrveSensor\n   DATA_TYPE Mode 4\n   CAL_SET m1 1\nEND\n"},
            {"unknown.txt",
             "OrveSource\n   PROJECT two: words 3\n   VIRTUAL_INSTRUMENT X Y 9\nEND\n"
             "OrveSensor\n# comment\n   SENSOR_GROUP g -7\n   SENSOR_COMPONENT\n"
             "   SENSOR 99999999999\nEND\n"},
            {"cut.txt", source + "OrveSensor\n   DATA_TYPE Sensor 1\n   SENSOR_GR"}};
}

Seeds DescLanguageSeeds() {
    Seeds seeds = VidfTextSeeds();
    seeds.merge(PidfSeeds());
    return seeds;
}

// The sample and a bare description, and the sample damaged in each way a load must refuse or
// read safely: absurd counts and lengths, offsets out of order or past the data, a cut file.
Seeds VidfBinarySeeds() {
    VidfModel bare;
    bare.sensors.push_back({.name = "S", .d_type = 1});
    const VidfBinaryBuilder sample = VidfModel::Sample().ToBinary();
    return {{"sample.I", sample.Build()},
            {"bare.I", bare.ToBinary().Build()},
            {"damaged-table-count.I", VidfBinaryBuilder(sample).TableCount(0x7fffffff).Build()},
            {"damaged-table-length.I", VidfBinaryBuilder(sample).TableLength(0xfffffff0).Build()},
            {"damaged-data-length.I", VidfBinaryBuilder(sample).DataLength(3).Build()},
            {"damaged-offsets-order.I",
             VidfBinaryBuilder(sample).GeneralOffset(5, 1).GeneralOffset(6, 0).Build()},
            {"damaged-offset-past-data.I",
             VidfBinaryBuilder(sample).TableOffset(14, 0x7fffffff).Build()},
            {"damaged-extra-offsets.I", VidfBinaryBuilder(sample).ExtraGeneralOffsets(3).Build()},
            {"damaged-cut.I", VidfBinaryBuilder(sample).TruncateAt(100).Build()}};
}

// The eight layout bytes of the ORVE record target, the HEADER file's length and the two files.
std::string OrveInput(const std::string &layout, const OrveHeaderFile &headers,
                      const OrveDataFile &data) {
    const std::string &h = headers.Bytes();
    return layout + OrveBe16(static_cast<uint16_t>(h.size())) + h + data.Bytes();
}

Seeds OrveRecordSeeds() {
    // smp_id 1, sen_mode 3, 8-bit data, one set per record, no nanoseconds, 24 sample bytes,
    // no calibration set, 4 steps.
    const std::string layout("\x01\x03\x04\x00\x00\x18\x00\x03", 8);
    const OrveLayout shape{.max_nss = 1, .data_len = 44, .width = 8};
    OrveHeader header;
    header.Year(2001).Day(10).Times(1000, 0, 0, 0).Steps({1, 2, 3, 4}).Sensors({0, 1, 2, 3});
    OrveHeaderFile headers;
    const uint32_t at = headers.Add(header);
    OrveSensorSet set;
    for (uint32_t v = 0; v < 16; ++v)
        set.samples.push_back(v);
    OrveDataFile plain(shape), los(shape), partial(shape);
    for (uint32_t i = 0; i < 3; ++i)
        plain.Add(OrveDataRecord().Time(3600000 + 2000 * i).Offsets({at}).AddSet(set));
    plain.Add(OrveDataRecord::NextFile());
    los.Add(OrveDataRecord().Time(0).Offsets({at}).AddSet(set)).Add(OrveDataRecord::Los());
    partial.Add(OrveDataRecord().Time(0).Offsets({at}).AddSet(set))
        .AddPartial(OrveDataRecord().Time(2000).Offsets({at}).AddSet(set), 20);
    OrveHeaderFile cut;
    cut.Raw(header.Bytes().substr(0, 20));
    // The same with pitch angles from a second instance of the files.
    const std::string pitch("\x01\x03\x04\x00\x00\x18\x40\x03", 8);
    // Two sets per record, each with its own header, 4-bit data.
    const std::string two_sets("\x01\x03\x03\x01\x00\x18\x00\x03", 8);
    const OrveLayout two_shape{.max_nss = 2, .data_len = 48, .width = 4};
    OrveDataFile two(two_shape);
    two.Add(OrveDataRecord().Time(0).Offsets({at, at}).AddSet(set).AddSet(set));
    // Tensor data: 8-bit elements, four sample bytes, a 2 x 3 shape (b[7] = 0x25: rank
    // 1 + 37 % 3 = 2, lengths 1 + 1 and 1 + 2); records under two headers, a loss of signal, a
    // record after it, the next file.
    const std::string tensor_layout("\x01\x03\x04\x00\x00\x04\x20\x25", 8);
    const OrveLayout tensor_shape{.max_nss = 1, .data_len = 24, .width = 8};
    OrveHeaderFile tensor_headers;
    OrveHeader tensor_header;
    tensor_header.Year(2001).Day(10).Times(1000, 0, 0, 0).Sensors({0, 1, 2, 3}).Modes({3});
    const uint32_t t1 = tensor_headers.Add(tensor_header.Tensor(2, {{0, 1}, {1, 2}, {1, 0}}));
    const uint32_t t2 = tensor_headers.Add(tensor_header.Tensor(2, {{0, 0}, {1, 1}, {0, 2}}));
    OrveDataFile tensor(tensor_shape);
    tensor.Add(OrveDataRecord().Time(3600000).Offsets({t1}).AddSet({.samples = {10, 11, 12}}))
        .Add(OrveDataRecord().Time(3602000).Offsets({t2}).AddSet({.samples = {20, 21, 22}}))
        .Add(OrveDataRecord().Time(3604000).Offsets({t1}).AddSet({.samples = {30, 31, 32}}))
        .Add(OrveDataRecord::Los())
        .Add(OrveDataRecord().Time(3608000).Offsets({t1}).AddSet({.samples = {40, 41, 42}}))
        .Add(OrveDataRecord::NextFile());
    return {{"plain", OrveInput(layout, headers, plain)},
            {"tensor", OrveInput(tensor_layout, tensor_headers, tensor)},
            {"los", OrveInput(layout, headers, los)},
            {"partial", OrveInput(layout, headers, partial)},
            {"cut-header", OrveInput(layout, cut, plain)},
            {"two-sets", OrveInput(two_sets, headers, two)},
            {"pitch-source", OrveInput(pitch, headers, plain)}};
}

Seeds PortFileSeeds() {
    return {{"port", "40123\n"}, {"zero", "0\n"}};
}

// A table and its index as one input: the table's length (4 bytes, little-endian), the table, the
// index.
std::string DbasePair(const DbaseWriter &rows, const DbaseCorruption &c = {}) {
    const std::string dbf = rows.DbfBytes(c);
    std::string input(4, '\0');
    for (int i = 0; i < 4; ++i)
        input[i] = static_cast<char>((dbf.size() >> (8 * i)) & 0xff);
    return input + dbf + rows.NdxBytes(c);
}

// Sound tables (empty, a few rows whose names begin alike, forty rows) and damaged ones.
Seeds DbaseSeeds() {
    constexpr int kHour = 3600000;
    DbaseWriter rows;
    rows.Add("ABC", {2007, 11, 0}, {2007, 11, 12 * kHour})
        .Add("AB", {2007, 10, 0}, {2007, 12, 0})
        .Add("ABCD", {2007, 10, 0}, {2007, 12, 0})
        .Add("ABC", {2007, 10, 0}, {2007, 10, 12 * kHour});
    DbaseWriter many;
    for (int day = 1; day <= 40; ++day)
        many.Add(day % 3 ? "ABC" : "XYZ", {2007, day, 0}, {2007, day, kHour});
    DbaseCorruption badNumber;
    badNumber.badNumberRow = 2;
    DbaseCorruption counts;
    counts.entryCountDelta = 2;
    counts.recordCountDelta = 1;
    DbaseCorruption badEntry;
    badEntry.badRecordEntry = 3;
    DbaseCorruption lateBegin;
    lateBegin.badNumberRow = 1;
    lateBegin.badNumber = "86400000";
    DbaseCorruption otherKey;
    otherKey.keyLayout = {0, 4, 5, 6};
    DbaseCorruption unsorted;
    unsorted.unsorted = true;
    return {{"rows", DbasePair(rows)},
            {"begin-at-24h", DbasePair(rows, lateBegin)},
            {"key-on-end-times", DbasePair(rows, otherKey)},
            {"unsorted", DbasePair(rows, unsorted)},
            {"empty", DbasePair(DbaseWriter())},
            {"forty-rows", DbasePair(many)},
            {"damaged-number", DbasePair(rows, badNumber)},
            {"damaged-counts", DbasePair(rows, counts)},
            {"damaged-entry", DbasePair(rows, badEntry)}};
}

// Texts of "SHOW CREATE TABLE" as a MariaDB server writes them.
Seeds CreateTableSeeds() {
    return {
        {"hd_entries",
         "CREATE TABLE `hd_entries` (\n"
         "  `data_key` int(11) NOT NULL,\n"
         "  `b_yr` year(4) NOT NULL,\n"
         "  `b_day` smallint(5) unsigned NOT NULL,\n"
         "  `b_msec` int(10) unsigned NOT NULL,\n"
         "  `size` mediumint(8) unsigned DEFAULT NULL,\n"
         "  `archive_label` char(200) DEFAULT NULL,\n"
         "  `archive_date` timestamp NULL DEFAULT NULL,\n"
         "  PRIMARY KEY (`data_key`,`b_yr`,`b_day`,`b_msec`)\n"
         ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin"},
        {"keys-and-attributes",
         "CREATE TABLE `t` (\n"
         "  `label` char(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin DEFAULT 'it''s' COMMENT "
         "'a (label)',\n"
         "  `stamp` timestamp NOT NULL DEFAULT current_timestamp() ON UPDATE "
         "current_timestamp(),\n"
         "  `kind` enum('a','b') DEFAULT NULL,\n"
         "  `odd \"name` double DEFAULT -1,\n"
         "  UNIQUE KEY `u` (`kind`),\n"
         "  KEY `by_label` (`label`(10))\n"
         ") ENGINE=MyISAM"},
    };
}

Seeds CommandLineSeeds() {
    return {{"batch.txt",
             "-FName\nrun\n-BTime\n2005/100:10:20:30.5\n-ETime\n2005/101:00:00:00\n-G\n3\n"},
            {"unused.txt", "-W\n0\n-H\n480\n-OName\nout\n-CTbl\nrainbow\n-x\n-FName\n"}};
}

// DATA_FORMAT texts on the first line, NOTE texts after it.
Seeds LabelTextSeeds() {
    return {{"default", "E13.6\nNote Section"},
            {"fixed", "F10.3\n$FILE_NAME contains data acquired for the virtual instrument V.\n"
                      "The file covers the time period $START_TIME to\n$STOP_TIME.\n"},
            {"integer", "I5.3\r\n\r\nline one\r\n\r\nline two"},
            {"long-word", "G32.20\n" + std::string(200, 'x') + " tail"},
            {"refused", "Es\n%s%n"}};
}

// The golden document, its oldest form (unversioned blocks, no data-quality line) and a CR LF
// copy.
Seeds DocumentSeeds() {
    const std::string golden = GoldenDocumentText();
    std::string old = golden;
    const auto replace = [&old](const std::string &from, const std::string &to) {
        old.replace(old.find(from), from.size(), to);
    };
    replace("PDS_ATTRIBUTES_V1", "PDS_ATTRIBUTES");
    replace("   FILE_NAME_PREFIX ABCPFX\n   DATA_FORMAT F10.3\n", "");
    replace("DATA_ATTRIBUTES_V3", "DATA_ATTRIBUTES");
    replace("   OVERRIDE_POTENTIAL 1\n   SLOPE 2.50e+00\n   INTERCEPT -1.25e-01\n", "");
    replace("RETURN_DATA_QUALITY 0\n", "");
    std::string crlf;
    for (char c : golden) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return {{"golden.PLX", golden}, {"oldest.PLX", old}, {"crlf.PLX", crlf}};
}

// Resource and typed texts, a help page URL, and two valid times as raw ints.
Seeds ToolkitTextSeeds() {
    const int times[14] = {2004, 10, 1, 0, 0, 5, 2, 2004, 10, 1, 0, 0, 7000, 1};
    return {{"table", "a,b\nc"},
            {"quoted", "\"x,y\",z\\,w"},
            {"number", "-2147483648"},
            {"url", "file:/abs/x.html#a"},
            {"times", std::string(reinterpret_cast<const char *>(times), sizeof times)},
            {"stored-time", "2004060 01 02 03"}};
}

// Texts typed into the window's fields: data formats, numbers, cut-offs, input variables.
Seeds GuiTextSeeds() {
    return {{"format", "E13.6"},       {"format-fixed", "F10.3"}, {"format-bad", "I1d%n"},
            {"version", "99"},         {"beyond-int", "4294967297"}, {"cut-off", " -1.5e3"},
            {"not-finite", "inf"},     {"input-variable", "32767"}, {"range", "1-2"}};
}

// The first file of the conversion target's sample mission (three records per file) as its
// input: the HEADER file's length (2 bytes, big-endian), the HEADER file, the DATA file.
std::string ConversionInput(const pallasite::sample::SampleOptions &options) {
    TempDirectory dir;
    const pallasite::sample::SampleMission m =
        pallasite::sample::WriteSampleMission(dir.file("mission"), options);
    const std::string header = ReadFile(m.files[0]);
    const std::string data = ReadFile(m.files[1]);
    return OrveBe16(static_cast<uint16_t>(header.size())) + header + data;
}

Seeds ConversionSeeds() {
    // Records that go back in time: 10:00:00, 10:01:30, 10:00:30 (each a 30 s sample; 64-byte
    // records, the time first). At the NEXT_FILE record the next start, 10:01:00.001, lies in the
    // same file, and positioning there stops at 10:01:30 again.
    std::string back = ConversionInput({.recordsPerFile = 3});
    const size_t data =
        2 + ((size_t{static_cast<uint8_t>(back[0])} << 8) | static_cast<uint8_t>(back[1]));
    back.replace(data + 64, 4, OrveBe32(36090000));
    back.replace(data + 128, 4, OrveBe32(36030000));
    return {{"plain", ConversionInput({.recordsPerFile = 3})},
            {"los", ConversionInput({.recordsPerFile = 3, .losAfterRecord = 0})},
            {"bad-time", ConversionInput({.recordsPerFile = 3, .badTimeRecord = 2})},
            {"back-in-time", back}};
}

const std::map<std::string, std::function<Seeds()>> kWriters = {
    {"quarn_cfg", QuarnCfg},
    {"projects_cfg", ProjectsCfg},
    {"db_cfg", DbCfg},
    {"strhier", StrHierSeeds},
    {"parse_fields", ParseFieldsSeeds},
    {"document", DocumentSeeds},
    {"desc_language", DescLanguageSeeds},
    {"vidf_text", VidfTextSeeds},
    {"vidf_binary", VidfBinarySeeds},
    {"pidf", PidfSeeds},
    {"port_file", PortFileSeeds},
    {"dbase", DbaseSeeds},
    {"create_table", CreateTableSeeds},
    {"orve_records", OrveRecordSeeds},
    {"command_line", CommandLineSeeds},
    {"sensor_source", SensorSourceSeeds},
    {"toolkit_text", ToolkitTextSeeds},
    {"label_text", LabelTextSeeds},
    {"gui_text", GuiTextSeeds},
    {"conversion", ConversionSeeds},
};

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: seed_writer <folder> <target>...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        auto writer = kWriters.find(argv[i]);
        if (writer == kWriters.end()) {
            std::fprintf(stderr, "seed_writer: no seeds for the target %s\n", argv[i]);
            return 1;
        }
        const fs::path folder = fs::path(argv[1]) / argv[i];
        fs::remove_all(folder);
        for (const auto &[name, bytes] : writer->second())
            WriteFile((folder / name).string(), bytes);
    }
    return 0;
}
