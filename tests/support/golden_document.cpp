/*
 * Holds the expected golden text and fills a document with the same values. It also moves
 * documents to and from text through a temporary FILE. FillGoldenDocument sets the time, PDS,
 * source and one data item. WrittenDocument gives what doc.write produced, for tests to compare
 * with GoldenDocumentText, and ReadDocumentText feeds a text to doc.read. The source key comes
 * from OrveSourceSetKey, so the catalogue must already be set up.
 */
#include "golden_document.h"

#include <cstdio>
#include <cstring>

#include "convert/pallasitedata.h"

namespace pallasite::testing {

const std::string &GoldenDocumentText() {
    // Built once on first call and returned by reference. Times agree with the fill: 18000 s is 05
    // 00 00 on day 045, and 23415 s is 06 30 15. DESCRIPTION_BYTES 36 is the description's 35
    // characters plus one, and NOTE_BYTES 1 is the empty note plus one.
    static const std::string text =
        "ORVE_TIME\n"
        "    START_TIME 2007045 05 00 00 18000\n"
        "    START_TIME_SECONDS_RESIDUAL Microseconds 250\n"
        "    START_TIME_RESIDUAL_UNIT Microseconds 1\n"
        "    STOP_TIME 2007046 06 30 15 23415\n"
        "    STOP_TIME_SECONDS_RESIDUAL nostring 0\n"
        "    STOP_TIME_RESIDUAL_UNIT Nanoseconds 0\n"
        "END\n"
        "PDS_ATTRIBUTES_V1\n"
        "   TARGET_TYPE 10\n"
        "   TARGET_NAME OUTER RING\n"
        "   INSTRUMENT_HOST_NAME ORBITER ONE\n"
        "   INSTRUMENT_HOST_ID OR1\n"
        "   INSTRUMENT_NAME ION MASS SPECTROMETER\n"
        "   INSTRUMENT_ID IMS-A\n"
        "   MISSION_NAME FAR OUT\n"
        "   FILE_VERSION 2\n"
        "   PRODUCER_ID ABC TEAM\n"
        "   PRODUCER_FULL_NAME A. B. CHARLIE\n"
        "   DATA_SET_ID OR1-X-IMS-3-V1.0\n"
        "   DESCRIPTION_BYTES 36\n"
        "   DESCRIPTION First line\n"
        "second line\n"
        "\n"
        "fourth line\n"
        "   END_DESCRIPTION\n"
        "   NOTE_BYTES 1\n"
        "   NOTE \n"
        "   END_NOTE\n"
        "   RELEASE_ID 3\n"
        "   REVISION_ID 4\n"
        "   FILE_NAME_PREFIX ABCPFX\n"
        "   DATA_FORMAT F10.3\n"
        "END_PDS\n"
        "OrveSource\n"
        "   PROJECT P 1\n"
        "   SATELLITE M 1\n"
        "   EXPERIMENT E 1\n"
        "   INSTRUMENT I 1\n"
        "   VIRTUAL_INSTRUMENT ABC 1\n"
        "END\n"
        "NUM_SOURCES_DEFINED 1\n"
        "DATA_ATTRIBUTES_V3\n"
        "   SENSOR_GROUP 2\n"
        "   SENSOR_COMPONENT 3\n"
        "   PIDF_SENSOR 7\n"
        "   DATA_UNIT 2\n"
        "   SCAN_UNIT 1\n"
        "   LOWER_CUTOFF -1.50e+01\n"
        "   UPPER_CUTOFF 3.00e+38\n"
        "   ANCILLARY_DATA 21\n"
        "   TYPES_MASK 63\n"
        "   OVERRIDE_POTENTIAL 1\n"
        "   SLOPE 2.50e+00\n"
        "   INTERCEPT -1.25e-01\n"
        "END_ATTRIBUTES\n"
        "ALL_SENSOR_FLAG 1\n"
        "SCF_INPUT_VAR 7\n"
        "RETURN_DATA_QUALITY 0\n";
    return text;
}

std::string WrittenDocument(Pallasitedata &doc) {
    FILE *f = std::tmpfile();
    // With no temporary file the result is empty, indistinguishable from a document that writes
    // nothing.
    if (!f)
        return {};
    doc.write(f);
    // Rewound so reading starts at the first byte written.
    std::rewind(f);
    std::string out;
    // c is an int so that EOF stays distinct from a 0xFF byte.
    for (int c; (c = std::getc(f)) != EOF;)
        out += static_cast<char>(c);
    std::fclose(f);
    return out;
}

int ReadDocumentText(Pallasitedata &doc, const std::string &text, const char *name) {
    FILE *f = std::tmpfile();
    // -1 reports that no temporary file could be made, before read is tried.
    if (!f)
        return -1;
    std::fwrite(text.data(), 1, text.size(), f);
    // Rewound so doc.read sees the text from its start.
    std::rewind(f);
    const int status = doc.read(f, name);
    std::fclose(f);
    return status;
}

void FillGoldenDocument(Pallasitedata *doc) {
    OrveTime *t = doc->timeRecord();
    OrveTimeSetStart(t, 2007, 45, 18000);
    OrveTimeSetStop(t, 2007, 46, 23415);
    OrveTimeSetStartResidual(t, kResidualMicroseconds, 250);
    // The start slot texts are set directly so both start residual lines carry "Microseconds", as
    // the golden text has them.
    std::snprintf(t->slots[kTimeStartResidual].text, kSdvTextSize, "Microseconds");
    std::snprintf(t->slots[kTimeStartResidualUnit].text, kSdvTextSize, "Microseconds");
    OrveTimeSetStopResidual(t, kResidualNanoseconds, 0);

    PDS_Data *p = doc->pdsData();
    p->setTargetType(10);
    p->setTargetName("OUTER RING");
    p->setInstrumentHostName("ORBITER ONE");
    p->setInstrumentHostId("OR1");
    p->setInstrumentName("ION MASS SPECTROMETER");
    p->setInstrumentId("IMS-A");
    p->setMissionName("FAR OUT");
    p->setFileVersion(2);
    p->setProducerId("ABC TEAM");
    p->setProducerFullName("A. B. CHARLIE");
    p->setDataSetId("OR1-X-IMS-3-V1.0");
    p->setDescription(kGoldenDescription);
    p->setNote(kGoldenNote);
    p->setReleaseId(3);
    p->setRevisionId(4);
    p->setFileNamePrefix("ABCPFX");
    p->setDataFormat("F10.3");

    OrveSource *s = doc->source();
    const char *names[] = {"P", "M", "E", "I", "ABC"};
    for (int i = 0; i < kSourceSlotCount; ++i) {
        s->slots[i].value = 1;
        std::snprintf(s->slots[i].text, kSdvTextSize, "%s", names[i]);
    }
    // The key is looked up from the five names in the current catalogue, and the document gets the
    // same key.
    OrveSourceSetKey(s);
    doc->setDataKey(s->dataKey);
    doc->setSourceSelected(1);

    // Emptied first so the document holds just the one item below.
    doc->clearSources();
    // The list takes the item through LinkAppend, so it is not deleted here.
    auto *item = new Dsrc_Data(1);
    Att_Data *a = item->attData();
    a->setSensorGroup(2);
    a->setSensorComponent(3);
    a->setSensorNumber(7);
    a->setDataUnit(2);
    a->setScanUnit(1);
    // Written as -1.50e+01; the upper cutoff is not set, so the golden 3.00e+38 is the item's own
    // value.
    a->setLowerCutoff(-15.0f);
    a->setAncillaryData(21);
    a->setTypesMask(63);
    a->setOverridePotential(1);
    a->setSlope(2.5f);
    a->setIntercept(-0.125f);
    *doc->sourceList() = LinkAppend(*doc->sourceList(), item);
    doc->setAllSensors(1);
    doc->setScfInputVar(7);
    doc->setReturnDataQuality(0);
}

}  // namespace pallasite::testing
