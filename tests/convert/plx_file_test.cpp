// The document file: the golden document written byte for byte and read back, the older block
// versions and other accepted forms, and the refusal of cut or damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "convert/pallasitedata.h"
#include "golden_document.h"
#include "stdout_capture.h"

namespace pallasite::testing {
namespace {

// Replaces only the first match. When `from` is absent it records a failure and returns the text
// unchanged, so a case whose golden text no longer holds the expected line fails rather than
// quietly testing the golden file.
std::string Replace(std::string text, const std::string &from, const std::string &to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Splits the text into lines that each keep their own newline, so Join rebuilds the text byte for
// byte and a deleted or doubled entry removes or repeats exactly one whole line.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

// Concatenates the lines as they are, undoing Lines for text that ends in a newline.
std::string Join(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &l : lines)
        text += l;
    return text;
}

// Takes the head of the source list as a Dsrc_Data and returns its attributes. The document must
// hold at least one item.
Att_Data *FirstItem(Pallasitedata &doc) {
    return static_cast<Dsrc_Data *>((*doc.sourceList())->data)->attData();
}

// The golden file with its attribute block headed `head`, with or without the three override
// lines, and the given SCAN_UNIT, TYPES_MASK and ANCILLARY_DATA.
std::string WithAttributes(const std::string &head, bool overrideLines, int scanUnit, int typesMask,
                           int ancillary) {
    // Each Replace must find its text in the golden file, so the header, scan unit, mask and
    // ancillary values below change the single attribute block it holds.
    std::string text = Replace(GoldenDocumentText(), "DATA_ATTRIBUTES_V3", head);
    // Drops OVERRIDE_POTENTIAL, SLOPE and INTERCEPT together, since the oldest block and block 4
    // are written without them.
    if (!overrideLines)
        text = Replace(text, "   OVERRIDE_POTENTIAL 1\n   SLOPE 2.50e+00\n   INTERCEPT -1.25e-01\n",
                       "");
    // The newline anchors the value, so only the whole "SCAN_UNIT 1" line is rewritten.
    text = Replace(text, "SCAN_UNIT 1\n", "SCAN_UNIT " + std::to_string(scanUnit) + "\n");
    text = Replace(text, "TYPES_MASK 63", "TYPES_MASK " + std::to_string(typesMask));
    return Replace(text, "ANCILLARY_DATA 21", "ANCILLARY_DATA " + std::to_string(ancillary));
}

// Every test here reads or writes the same golden document, so the fixture keeps its source
// catalogued and stdout captured for each test's whole run.
class PlxFileTest : public ::testing::Test {
  protected:
    // Keeps the golden source in the catalogue while a test runs, so reading the golden file
    // resolves its source to this key (checked at the data key line below).
    CataloguedSource catalogued_;
    // Damaged files print a message about an unknown source; the capture keeps it out of the test
    // output.
    StdoutCapture quiet_;  // the unknown-source message of the damaged files
};

// Filling a document in code and writing it must give the golden text exactly, which pins the
// written format down to spacing and number style.
TEST_F(PlxFileTest, GoldenDocumentIsWrittenByteForByte) {
    Pallasitedata doc;
    FillGoldenDocument(&doc);
    EXPECT_EQ(WrittenDocument(doc), GoldenDocumentText());
}

// Reads the golden file, checks each field, then writes it again; the round trip shows that
// nothing read is lost or reformatted.
TEST_F(PlxFileTest, GoldenDocumentReadsBackFieldByField) {
    Pallasitedata doc;
    ASSERT_EQ(ReadDocumentText(doc, GoldenDocumentText()), 1) << doc.readError();
    const OrveTime *t = doc.timeRecord();
    EXPECT_EQ(t->startYear, 2007);
    EXPECT_EQ(t->startDay, 45);
    EXPECT_EQ(t->stopYear, 2007);
    EXPECT_EQ(t->stopDay, 46);
    EXPECT_EQ(t->slots[kTimeStart].value, 18000);
    EXPECT_STREQ(t->slots[kTimeStop].text, "2007046 06 30 15");
    // The file gives "Microseconds 250" and the residual comes back as 250000, so residuals are
    // held in nanoseconds: 250 × 1000.
    EXPECT_EQ(OrveTimeStartResidual(t), 250000);
    EXPECT_STREQ(t->slots[kTimeStartResidualUnit].text, "Microseconds");

    const PDS_Data *p = doc.pdsData();
    EXPECT_EQ(p->targetType(), 10);
    EXPECT_STREQ(p->targetName(), "OUTER RING");
    EXPECT_STREQ(p->instrumentHostName(), "ORBITER ONE");
    EXPECT_STREQ(p->instrumentHostId(), "OR1");
    EXPECT_STREQ(p->instrumentName(), "ION MASS SPECTROMETER");
    EXPECT_STREQ(p->instrumentId(), "IMS-A");
    EXPECT_STREQ(p->missionName(), "FAR OUT");
    EXPECT_EQ(p->fileVersion(), 2);
    EXPECT_STREQ(p->producerId(), "ABC TEAM");
    EXPECT_STREQ(p->producerFullName(), "A. B. CHARLIE");
    EXPECT_STREQ(p->dataSetId(), "OR1-X-IMS-3-V1.0");
    EXPECT_STREQ(p->description(), kGoldenDescription);
    EXPECT_EQ(p->descriptionBytes(), 36u);
    EXPECT_STREQ(p->note(), "");
    // The note is empty yet counts one byte, while the description counts 36.
    EXPECT_EQ(p->noteBytes(), 1u);
    EXPECT_EQ(p->releaseId(), 3);
    EXPECT_EQ(p->revisionId(), 4);
    EXPECT_STREQ(p->fileNamePrefix(), "ABCPFX");
    EXPECT_STREQ(p->dataFormat(), "F10.3");

    EXPECT_EQ(doc.dataKey(), catalogued_.key());
    EXPECT_EQ(doc.sourceSelected(), 1);
    EXPECT_STREQ(doc.source()->slots[kSourceSatellite].text, "M");
    ASSERT_EQ(doc.itemCount(), 1);
    const auto *item = static_cast<Dsrc_Data *>((*doc.sourceList())->data);
    EXPECT_EQ(item->number(), 1);
    const Att_Data *a = item->attData();
    EXPECT_EQ(a->sensorGroup(), 2);
    EXPECT_EQ(a->sensorComponent(), 3);
    EXPECT_EQ(a->sensorNumber(), 7);
    EXPECT_EQ(a->dataUnit(), 2);
    EXPECT_EQ(a->scanUnit(), 1);
    EXPECT_EQ(a->lowerCutoff(), -15.0f);
    EXPECT_EQ(a->upperCutoff(), 3e38f);
    EXPECT_EQ(a->ancillaryData(), 21);
    EXPECT_EQ(a->typesMask(), 63);
    EXPECT_EQ(a->overridePotential(), 1);
    EXPECT_EQ(a->slope(), 2.5f);
    EXPECT_EQ(a->intercept(), -0.125f);
    // The unit id has no line of its own in the file, so a read document always has 0 here.
    EXPECT_EQ(a->dataUnitId(), 0u);  // not stored
    EXPECT_EQ(doc.allSensors(), 1);
    EXPECT_EQ(doc.scfInputVar(), 7);
    EXPECT_EQ(doc.returnDataQuality(), 0);
    EXPECT_FALSE(doc.dataQualityOn());

    // Writing what was read must reproduce the golden text, showing the read kept every field.
    EXPECT_EQ(WrittenDocument(doc), GoldenDocumentText());
}

// Each case is an older or looser form of the golden file that must still read. The check names
// the fields that this form sets differently.
TEST_F(PlxFileTest, AcceptedForms) {
    const std::string golden = GoldenDocumentText();
    struct Case {
        const char *name;
        std::string text;
        std::function<void(Pallasitedata &)> check;
    };
    // A label block headed without a version, and without its FILE_NAME_PREFIX and DATA_FORMAT
    // lines.
    const std::string noVersionPds =
        Replace(Replace(golden, "PDS_ATTRIBUTES_V1\n", "PDS_ATTRIBUTES\n"),
                "   FILE_NAME_PREFIX ABCPFX\n   DATA_FORMAT F10.3\n", "");
    const Case cases[] = {
        {"oldest label block: default format, prefix from the virtual instrument",
         Replace(noVersionPds, "VIRTUAL_INSTRUMENT ABC 1", "VIRTUAL_INSTRUMENT ABCDEFGHIJ 1"),
         [](Pallasitedata &d) {
             // The unversioned label block takes the default format E13.6 and the first 8
             // characters of the virtual instrument as its prefix: "ABCDEFGHIJ" gives "ABCDEFGH".
             EXPECT_STREQ(d.pdsData()->dataFormat(), "E13.6");
             EXPECT_STREQ(d.pdsData()->fileNamePrefix(), "ABCDEFGH");
             // The renamed virtual instrument matches no catalogued source, so the read still
             // succeeds, but the data key stays 0.
             EXPECT_EQ(d.dataKey(), 0u);  // unknown source, kept as read
         }},
        {"label block of another version: prefix and format keep their values",
         Replace(Replace(golden, "PDS_ATTRIBUTES_V1\n", "PDS_ATTRIBUTES_V2\n"),
                 "   FILE_NAME_PREFIX ABCPFX\n   DATA_FORMAT F10.3\n", ""),
         [](Pallasitedata &d) {
             // A version-2 label block lacks both lines and sets neither field, so the values
             // preset by the loop survive.
             EXPECT_STREQ(d.pdsData()->dataFormat(), "G9.2");
             EXPECT_STREQ(d.pdsData()->fileNamePrefix(), "KEPT");
         }},
        {"oldest attribute block without a scan: mode data added, no override",
         WithAttributes("DATA_ATTRIBUTES", false, -1, 5, 0),
         [](Pallasitedata &d) {
             // The oldest attribute block with scan unit -1 gains only the mode bit 0x10: mask 5 |
             // 0x10 = 0x15. The missing override lines leave slope 1, intercept 0 and override 0.
             const Att_Data *a = FirstItem(d);
             EXPECT_EQ(a->typesMask(), 0x15);
             EXPECT_EQ(a->ancillaryData(), 0x10);
             EXPECT_EQ(a->slope(), 1.0f);
             EXPECT_EQ(a->intercept(), 0.0f);
             EXPECT_EQ(a->overridePotential(), 0);
         }},
        {"oldest attribute block with a scan: mode and scan data added",
         WithAttributes("DATA_ATTRIBUTES", false, 2, 5, 0),
         [](Pallasitedata &d) {
             // With a scan (unit 2) the scan bit 0x20 is added too: 5 | 0x10 | 0x20 = 0x35, and
             // ancillary 0 | 0x30 = 0x30.
             EXPECT_EQ(FirstItem(d)->typesMask(), 0x35);
             EXPECT_EQ(FirstItem(d)->ancillaryData(), 0x30);
         }},
        {"attribute block 1 adds mode data, and scan data with a scan",
         WithAttributes("DATA_ATTRIBUTES_V1", true, 1, 1, 0),
         [](Pallasitedata &d) {
             // Block 1 adds the same bits as the oldest block, 1 | 0x30 = 0x31, but keeps its
             // override lines, so the slope stays 2.5.
             EXPECT_EQ(FirstItem(d)->typesMask(), 0x31);
             EXPECT_EQ(FirstItem(d)->ancillaryData(), 0x30);
             EXPECT_EQ(FirstItem(d)->slope(), 2.5f);
         }},
        {"attribute block 1 without a scan adds mode data only",
         WithAttributes("DATA_ATTRIBUTES_V1", true, -1, 1, 0),
         [](Pallasitedata &d) { EXPECT_EQ(FirstItem(d)->typesMask(), 0x11); }},
        {"attribute block 2 adds scan data", WithAttributes("DATA_ATTRIBUTES_V2", true, 1, 1, 21),
         [](Pallasitedata &d) {
             // Block 2 adds only the scan bit, to both fields: mask 1 | 0x20 = 0x21, and ancillary
             // 21 | 0x20 = 53.
             EXPECT_EQ(FirstItem(d)->typesMask(), 0x21);
             EXPECT_EQ(FirstItem(d)->ancillaryData(), 21 | 0x20);
         }},
        {"attribute block 3 as written", WithAttributes("DATA_ATTRIBUTES_V3", true, 1, 1, 0),
         [](Pallasitedata &d) {
             // Block 3 is the current form and is taken exactly as written.
             EXPECT_EQ(FirstItem(d)->typesMask(), 1);
             EXPECT_EQ(FirstItem(d)->ancillaryData(), 0);
         }},
        {"attribute block 4 has no override lines",
         WithAttributes("DATA_ATTRIBUTES_V4", false, 1, 1, 0),
         [](Pallasitedata &d) {
             // Block 4 is written without the override lines and reads them as their defaults.
             EXPECT_EQ(FirstItem(d)->typesMask(), 1);
             EXPECT_EQ(FirstItem(d)->slope(), 1.0f);
             EXPECT_EQ(FirstItem(d)->overridePotential(), 0);
         }},
        {"a file ending after SCF_INPUT_VAR turns the quality column on",
         Replace(golden, "RETURN_DATA_QUALITY 0\n", ""),
         [](Pallasitedata &d) { EXPECT_EQ(d.returnDataQuality(), 1); }},
        {"no items",
         Replace(golden, golden.substr(golden.find("NUM_SOURCES_DEFINED")),
                 "NUM_SOURCES_DEFINED 0\nALL_SENSOR_FLAG 0\nSCF_INPUT_VAR -1\n"
                 "RETURN_DATA_QUALITY -1\n"),
         [](Pallasitedata &d) {
             // Everything from NUM_SOURCES_DEFINED on is replaced with a count of 0 and its three
             // trailing lines, so the file holds no item.
             EXPECT_EQ(d.itemCount(), 0);
             EXPECT_EQ(d.scfInputVar(), -1);
             EXPECT_EQ(d.returnDataQuality(), -1);
         }},
        {"blank lines outside texts, comments in the keyword blocks",
         Replace(
             Replace(Replace(Replace(golden, "END\nPDS_ATTRIBUTES_V1\n   TARGET_TYPE",
                                     "# comment\nEND\n\n  \nPDS_ATTRIBUTES_V1\n\n   TARGET_TYPE"),
                             "OrveSource\n", "OrveSource\n#comment\n\n"),
                     "END_ATTRIBUTES\n", "\nEND_ATTRIBUTES\n\n"),
             "RETURN_DATA_QUALITY 0\n", "RETURN_DATA_QUALITY 0\n\n\n"),
         [](Pallasitedata &d) { EXPECT_EQ(d.returnDataQuality(), 0); }},
        {"time residual of exactly one second",
         Replace(golden, "Microseconds 250\n", "Microseconds 1000000\n"),
         [](Pallasitedata &d) { EXPECT_EQ(OrveTimeStartResidual(d.timeRecord()), 1000000000); }},
        {"any target type", Replace(golden, "TARGET_TYPE 10", "TARGET_TYPE 99"),
         [](Pallasitedata &d) { EXPECT_EQ(d.pdsData()->targetType(), 99); }},
    };
    // Each case reads into a fresh document.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pallasitedata doc;
        // Presets a format and prefix that no case writes, so the check can tell whether a form
        // sets these fields or leaves them alone.
        doc.pdsData()->setDataFormat("G9.2");
        doc.pdsData()->setFileNamePrefix("KEPT");
        ASSERT_EQ(ReadDocumentText(doc, c.text), 1) << doc.readError();
        c.check(doc);
    }
}

// Puts a carriage return before every newline. The reader must strip them from keywords and texts
// alike, and writing back gives plain newlines again.
TEST_F(PlxFileTest, CrLfFileReadsAsTheGoldenOne) {
    std::string crlf;
    for (char c : GoldenDocumentText()) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    Pallasitedata doc;
    ASSERT_EQ(ReadDocumentText(doc, crlf), 1) << doc.readError();
    EXPECT_STREQ(doc.pdsData()->description(), kGoldenDescription);
    EXPECT_STREQ(doc.pdsData()->targetName(), "OUTER RING");
    EXPECT_STREQ(doc.source()->slots[kSourceVirtualInstrument].text, "ABC");
    EXPECT_EQ(WrittenDocument(doc), GoldenDocumentText());
}

TEST_F(PlxFileTest, DamagedFilesAreRefusedWithFileAndLine) {
    const std::string golden = GoldenDocumentText();
    struct Case {
        std::string text;
        const char *error;
    };
    // The numbers are checked after parsing. FILE_VERSION must fit 16 bits (40000 > 32767). A
    // residual of 1000001 microseconds is 1000001000 ns, past the one-second limit.
    const Case cases[] = {
        {"", "golden:0: the time block (ORVE_TIME) is not ended by END"},
        {Replace(golden, "TARGET_TYPE 10", "TARGET_TYPE ten"),
         "golden:10: TARGET_TYPE needs a whole number, found \"ten\""},
        {Replace(golden, "FILE_VERSION 2", "FILE_VERSION 40000"),
         "golden:17: FILE_VERSION 40000 is outside -32768 to 32767"},
        {Replace(golden, "PDS_ATTRIBUTES_V1", "PDS_ATTRIBUTES_VX"),
         "golden:9: unknown block \"PDS_ATTRIBUTES_VX\""},
        {Replace(golden, "   END_NOTE\n", ""), "golden:28: NOTE text is not ended by END_NOTE"},
        {Replace(golden, "NUM_SOURCES_DEFINED 1", "NUM_SOURCES_DEFINED -1"),
         "golden:42: NUM_SOURCES_DEFINED -1 is outside 0 to 2147483647"},
        {Replace(golden, "NUM_SOURCES_DEFINED 1", "NUM_SOURCES_DEFINED 2"),
         "golden:57: DATA_ATTRIBUTES expected, found \"ALL_SENSOR_FLAG 1\""},
        {Replace(golden, "LOWER_CUTOFF -1.50e+01", "LOWER_CUTOFF -1.50e+01x"),
         "golden:49: LOWER_CUTOFF needs a number, found \"-1.50e+01x\""},
        {Replace(golden, "Microseconds 250\n", "Microseconds 1000001\n"),
         "golden:3: START_TIME residual of 1000001000 ns is outside 0 to one second"},
        {Replace(golden, "Microseconds 250\n", "Microseconds -1\n"),
         "golden:3: START_TIME residual of -1000 ns is outside 0 to one second"},
        {Replace(golden, "Microseconds 1\n", "Microseconds 3\n"),
         "golden:4: START_TIME_RESIDUAL_UNIT 3 is not 0, 1 or 2"},
        {Replace(golden, "STOP_TIME 2007046 06 30 15 23415", "STOP_TIME 2007046 06 23415"),
         "golden:5: STOP_TIME \"2007046 06\" is not \"yyyyddd hh mm ss\""},
        {Replace(golden, "RETURN_DATA_QUALITY 0\n", "RETURN_DATA_QUALITY 0\nMORE 1\n"),
         "golden:60: text after the RETURN_DATA_QUALITY line"},
        {Replace(golden, "RETURN_DATA_QUALITY 0\n", "RETURN_DATA_QUALITY\n"),
         "golden:59: RETURN_DATA_QUALITY needs a whole number, found \"\""},
        {golden.substr(0, golden.find("END\nNUM_SOURCES")),
         "golden:40: the source block (OrveSource) is not ended by END"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        Pallasitedata doc;
        // A refused read returns -1, and readError gives the text checked below.
        EXPECT_EQ(ReadDocumentText(doc, c.text), -1);
        EXPECT_EQ(doc.readError(), c.error);
    }
}

// A stream that gives `head` and then `fill` for ever, as a link to a device or a pipe that is
// never closed would (fopencookie: nothing is stored).
struct EndlessText {
    // The bytes given first.
    std::string head;
    // The byte repeated after head for as long as reads continue.
    char fill;
    // Count of bytes handed out so far, kept across calls so head is given once and in order.
    size_t at = 0;
};

// Fills every byte asked for and returns the full size, never 0, so the stream never reaches end
// of file. Only the reader's own limits can end the read.
ssize_t ReadEndless(void *cookie, char *buf, size_t size) {
    auto *e = static_cast<EndlessText *>(cookie);
    for (size_t i = 0; i < size; ++i, ++e->at)
        buf[i] = e->at < e->head.size() ? e->head[e->at] : e->fill;
    return static_cast<ssize_t>(size);
}

// Reads a document from an endless stream; its error.
std::string ReadEndlessDocument(const std::string &head, char fill) {
    // The cookie lives on this frame, and the stream is closed before the function returns, so no
    // read outlives it.
    EndlessText text{head, fill};
    // Only the read hook is set; the stream is opened for reading alone.
    cookie_io_functions_t io{};
    io.read = ReadEndless;
    FILE *stream = fopencookie(&text, "r", io);
    EXPECT_NE(stream, nullptr);
    if (!stream)
        return "";
    Pallasitedata doc;
    // The reader must give up on its own limits and return -1.
    EXPECT_EQ(doc.read(stream, "endless"), -1);
    std::fclose(stream);
    return doc.readError();
}

// A document that never ends is read up to 16 MiB (16777216 bytes) and a keyword block up to
// 100,000 lines; past either the reader fails, naming the block that is not ended.
TEST_F(PlxFileTest, DocumentThatNeverEndsIsRefused) {
    // Each case gives a head followed by an endless fill. The expected error names the line where
    // the reader stopped and which bound it hit.
    const std::string golden = GoldenDocumentText();
    // The text before the source block. Its line count plus 1 is the line of the OrveSource
    // header, so that block's 100000th line is source_line + 99999.
    const std::string source = golden.substr(0, golden.find("OrveSource"));
    const int source_line = static_cast<int>(Lines(source).size()) + 1;
    const size_t pds = golden.find("   TARGET_TYPE");
    // The last case's line arithmetic relies on the head before TARGET_TYPE being exactly 9 lines.
    ASSERT_EQ(Lines(golden.substr(0, pds)).size(), 9u);
    struct Case {
        std::string head;
        char fill;
        std::string error;
    } cases[] = {
        // A link to /dev/zero: one line without end, 16 MiB into the time block.
        {"", '\0',
         "endless:1: the time block (ORVE_TIME) is not ended by END: the document is longer "
         "than 16777216 bytes"},
        // A second line without end.
        {"ORVE_TIME\n", '#',
         "endless:2: the time block (ORVE_TIME) is not ended by END: the "
         "document is longer than 16777216 bytes"},
        // Lines without END: the block's line 100000 is the last read.
        {"ORVE_TIME\n#", '\n',
         "endless:100000: the time block (ORVE_TIME) is not ended by END within 100000 lines"},
        {source + "OrveSource\n", '\n',
         "endless:" + std::to_string(source_line + 99999) +
             ": the source block (OrveSource) is not ended by END within 100000 lines"},
        // Blank lines inside a positional block: the document's size ends it. The head is
        // `pds` bytes in 9 lines, and every byte after it a line of its own, so byte 16777217,
        // the first past the bound, is line 9 + 16777217 - pds.
        {golden.substr(0, pds), '\n',
         "endless:" + std::to_string(9 + 16777217 - pds) +
             ": the block PDS_ATTRIBUTES_V1 is not ended: the document is longer than 16777216 "
             "bytes"},
    };
    // Each endless read must fail with exactly this message.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(ReadEndlessDocument(c.head, c.fill), c.error);
    }
}

// Every cut of the golden file fails and changes nothing, except the cut of the final newline
// and a cut right after the SCF_INPUT_VAR line (an older file), with or without its newline.
TEST_F(PlxFileTest, TruncationSweep) {
    // `before` is the golden document with RETURN_DATA_QUALITY set to 5, a value no read sets, so
    // any field a failed read touches shows up in the comparison.
    const std::string golden = GoldenDocumentText();
    const size_t rdq = golden.find("RETURN_DATA_QUALITY");
    Pallasitedata doc;
    FillGoldenDocument(&doc);
    doc.setReturnDataQuality(5);
    const std::string before = WrittenDocument(doc);
    for (size_t cut = 0; cut < golden.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Cut at size-1 drops only the final newline. Cut at rdq ends the file right after the
        // SCF_INPUT_VAR line; rdq-1 also drops that line's newline.
        const bool accepted = cut == golden.size() - 1 || cut == rdq || cut == rdq - 1;
        const int status = ReadDocumentText(doc, golden.substr(0, cut));
        if (accepted) {
            EXPECT_EQ(status, 1) << doc.readError();
            // Cuts at or before rdq read as an older file, which turns the quality column on (1).
            // The cut of the final newline still holds the 0 line.
            EXPECT_EQ(doc.returnDataQuality(), cut < rdq + 1 ? 1 : 0);
            // An accepted read overwrote the document, so it is refilled to the `before` state
            // that the next refused cut must leave unchanged.
            FillGoldenDocument(&doc);
            doc.setReturnDataQuality(5);
            continue;
        }
        ASSERT_EQ(status, -1);
        EXPECT_EQ(doc.readError().rfind("golden:", 0), 0u) << doc.readError();
        // ASSERT stops at the first cut whose failed read changed the document, rather than
        // flooding the log with one failure per cut.
        ASSERT_EQ(WrittenDocument(doc), before);
    }
}

// A positional line deleted or doubled is refused at the line where the order breaks.
TEST_F(PlxFileTest, StructuralMutationSweep) {
    const std::vector<std::string> lines = Lines(GoldenDocumentText());
    // Index of the first line that starts with the prefix. If no line does, it records a failure
    // and returns 0.
    const auto firstLine = [&](const std::string &prefix) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0)
                return i;
        ADD_FAILURE() << prefix;
        return size_t{0};
    };
    const size_t pdsStart = firstLine("PDS_ATTRIBUTES_V1");
    const size_t pdsEnd = firstLine("END_PDS");
    const size_t countLine = firstLine("NUM_SOURCES_DEFINED");
    const size_t scfLine = firstLine("SCF_INPUT_VAR");
    const size_t descStart = firstLine("   DESCRIPTION ");
    const size_t descEnd = firstLine("   END_DESCRIPTION");
    // The positional lines run from the label header to END_PDS, leaving out the description body,
    // and from NUM_SOURCES_DEFINED to SCF_INPUT_VAR.
    std::vector<size_t> positional;
    for (size_t i = pdsStart; i <= pdsEnd; ++i)
        if (i <= descStart || i >= descEnd)
            positional.push_back(i);
    for (size_t i = countLine; i <= scfLine; ++i)
        positional.push_back(i);

    for (size_t i : positional) {
        SCOPED_TRACE(lines[i]);
        // Deleting an END_DESCRIPTION or END_NOTE line lets the text run on, so the error lands
        // past the deleted line and its line number is not checked.
        const bool marker = lines[i].find("END_DESCRIPTION") != std::string::npos ||
                            lines[i].find("END_NOTE") != std::string::npos;
        std::vector<std::string> deleted = lines;
        deleted.erase(deleted.begin() + static_cast<long>(i));
        Pallasitedata doc;
        EXPECT_EQ(ReadDocumentText(doc, Join(deleted)), -1);
        if (!marker) {
            // i counts from 0, so line i+1 is where the deleted line stood. The next line now sits
            // there, and that is where the order breaks.
            EXPECT_EQ(doc.readError().rfind("golden:" + std::to_string(i + 1) + ":", 0), 0u)
                << doc.readError();
        }
        // A refused read must add no items.
        EXPECT_EQ(doc.itemCount(), 0);

        const bool textStart =
            lines[i].rfind("   DESCRIPTION ", 0) == 0 || lines[i].rfind("   NOTE ", 0) == 0;
        // A doubled keyword line is part of the text; a doubled END_PDS is passed over by the
        // source block, which reads by keyword.
        if (textStart || i == pdsEnd)
            continue;
        // The copy lands at index i+1, which is line i+2, the first line out of order.
        std::vector<std::string> doubled = lines;
        doubled.insert(doubled.begin() + static_cast<long>(i), lines[i]);
        EXPECT_EQ(ReadDocumentText(doc, Join(doubled)), -1);
        EXPECT_EQ(doc.readError().rfind("golden:" + std::to_string(i + 2) + ":", 0), 0u)
            << doc.readError();
    }
}

}  // namespace
}  // namespace pallasite::testing
