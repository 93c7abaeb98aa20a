// The selection records (value slots, data source, time range), the data item records and the
// PDS label settings record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "catalogue_fixture.h"
#include "convert/att_data.h"
#include "convert/dsrc_data.h"
#include "convert/orve_source.h"
#include "convert/pds_data.h"
#include "stdout_capture.h"
#include "test_env.h"

namespace pallasite::testing {
namespace {

// A read/write stream over a temporary file.
class Stream {
  public:
    // std::tmpfile gives a file opened for update that is removed when it is closed; fclose is the
    // deleter, so each Stream's file goes away with it.
    Stream() : file_(std::tmpfile(), &std::fclose) {}
    // Rewinds after writing so that the code under test reads the text from its first byte rather
    // than from end of file.
    explicit Stream(const std::string &text) : Stream() {
        std::fputs(text.c_str(), get());
        std::rewind(get());
    }
    FILE *get() const { return file_.get(); }
    // Rewinds first, so the whole file is returned wherever the last write or read left the
    // position.
    std::string Text() const {
        std::rewind(get());
        std::string out;
        for (int c; (c = std::getc(get())) != EOF;)
            out += static_cast<char>(c);
        return out;
    }

  private:
    std::unique_ptr<FILE, int (*)(FILE *)> file_;
};

using TimePtr = std::unique_ptr<OrveTime, void (*)(OrveTime *)>;
using SourcePtr = std::unique_ptr<OrveSource, void (*)(OrveSource *)>;
TimePtr NewTime() {
    return TimePtr(OrveTimeCreate(), OrveTimeFree);
}
SourcePtr NewSource() {
    return SourcePtr(OrveSourceCreate(), OrveSourceFree);
}

// ---------------------------------------------------------------------------------------------
// Value slots

TEST(SdvDataTest, WritesSetSlotsOnly) {
    // Slot 0 is left as initialised and is not written. Slot 1 has a value but empty text, which
    // is written as nostring. Slot 2's trailing newline is dropped both in the output and in the
    // slot itself.
    SdvData slots[3];
    SdvDataInit(slots, 3);
    slots[1].value = 7;  // empty text
    slots[2].value = 0;
    std::snprintf(slots[2].text, sizeof slots[2].text, "two words\n");
    // Each entry pairs a keyword with a slot index and a reader. Writing passes over DATA and
    // stops at END, so D is never written; the null keyword closes the table.
    const FieldDesc table[] = {{"A", 0, SdvDataReadEntry}, {"DATA", 1, SdvDataReadEntry},
                               {"B", 1, SdvDataReadEntry}, {"C", 2, SdvDataReadEntry},
                               {"END", 0, nullptr},        {"D", 0, SdvDataReadEntry},
                               {nullptr, 0, nullptr}};
    Stream out;
    // The last argument, 2, is the indent: each written line starts with two blanks.
    SdvDataWriteTable(slots, table, out.get(), 2);
    // A unset, DATA passed over, B "nostring", C without its newline, nothing after END.
    EXPECT_EQ(out.Text(), "  B nostring 7\n  C two words 0\n");
    EXPECT_STREQ(slots[2].text, "two words");
}

TEST(SdvDataTest, ReadsTextAndTrailingNumber) {
    struct Case {
        const char *line;
        const char *text;
        int value;
    };
    // Each line is a keyword, a text and a final integer. nostring reads back as empty text, a
    // colon between words becomes a blank, a CR before the newline is dropped, and a negative
    // number is kept.
    const Case cases[] = {
        {"K nostring 0\n", "", 0},
        {"K Name 12\n", "Name", 12},
        {"K Two:Words 3\n", "Two Words", 3},  // the separator after a word becomes a blank
        {"K 2007045 05 00 00 18000\r\n", "2007045 05 00 00", 18000},
        {"K minus -4\n", "minus", -4},
    };
    const FieldDesc table[] = {{"K", 0, SdvDataReadEntry}, {nullptr, 0, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        SdvData slot;
        SdvDataInit(&slot, 1);
        Stream in(c.line);
        ParseFields(in.get(), &slot, table);
        EXPECT_STREQ(slot.text, c.text);
        EXPECT_EQ(slot.value, c.value);
    }
    // A keyword alone leaves the slot; a text longer than 99 characters is cut.
    SdvData slot;
    SdvDataInit(&slot, 1);
    slot.value = 5;
    // Its first line is a lone K, so the final checks show that a bare keyword does not reset the
    // slot before the long line sets it.
    Stream alone("K\nK " + std::string(150, 'x') + " 9\n");
    const FieldDesc first[] = {{"K", 0, SdvDataReadEntry}, {nullptr, 0, nullptr}};
    Stream one("K\n");
    ParseFields(one.get(), &slot, first);
    EXPECT_EQ(slot.value, 5);
    // The 150-character text is cut to 99 characters, and the trailing 9 is still read after it.
    ParseFields(alone.get(), &slot, first);
    EXPECT_EQ(std::string(slot.text), std::string(99, 'x'));
    EXPECT_EQ(slot.value, 9);
}

// ---------------------------------------------------------------------------------------------
// Time range

TEST(OrveTimeTest, DefaultsAndBlock) {
    TimePtr t = NewTime();
    ASSERT_TRUE(t);
    Stream out;
    // With indent 0 the fields still get four blanks; with indent 2, below, the header gets two
    // and the fields six.
    OrveTimeWrite(out.get(), t.get(), 0);
    EXPECT_EQ(out.Text(),
              "ORVE_TIME\n"
              "    START_TIME 0 00 00 00 00 1\n"
              "    START_TIME_SECONDS_RESIDUAL nostring 0\n"
              "    START_TIME_RESIDUAL_UNIT Nanoseconds 0\n"
              "    STOP_TIME 0 00 00 00 01 2\n"
              "    STOP_TIME_SECONDS_RESIDUAL nostring 0\n"
              "    STOP_TIME_RESIDUAL_UNIT Nanoseconds 0\n"
              "END\n");
    Stream indented;
    OrveTimeWrite(indented.get(), t.get(), 2);
    EXPECT_EQ(indented.Text().substr(0, 22), "  ORVE_TIME\n      STAR");
}

TEST(OrveTimeTest, SetAtFormatsTextsAndWrapsTheStopDay) {
    // Fixing TZ to UTC and calling tzset makes each time_t convert to the UTC dates noted below,
    // whatever the machine's zone.
    ScopedEnv tz("TZ", "UTC");
    tzset();
    struct Case {
        std::time_t when;
        const char *start;
        const char *stop;
        int stopYear, stopDay;
    };
    // The stop is two days after the start. 2023 day 365 plus 2 passes the 365-day year to 2024
    // day 2, and 2024 day 365 plus 2 passes its 366 days to 2025 day 1.
    const Case cases[] = {
        // 2007-02-14 05:06:59: seconds dropped.
        {1171429619, "2007045 05 06 00", "2007047 05 06 00", 2007, 47},
        // 2023-12-31 23:30 (day 365 of a common year): stop on day 2 of 2024.
        {1704065400, "2023365 23 30 00", "2024002 23 30 00", 2024, 2},
        // 2024-12-30 (day 365 of a leap year): stop on day 1 of 2025.
        {1735516800, "2024365 00 00 00", "2025001 00 00 00", 2025, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        TimePtr t = NewTime();
        OrveTimeSetAt(t.get(), c.when);
        EXPECT_STREQ(t->slots[kTimeStart].text, c.start);
        EXPECT_STREQ(t->slots[kTimeStop].text, c.stop);
        EXPECT_EQ(t->stopYear, c.stopYear);
        EXPECT_EQ(t->stopDay, c.stopDay);
        // What is written reads back as the same time.
        Stream s;
        OrveTimeWrite(s.get(), t.get(), 0);
        std::rewind(s.get());
        TimePtr back = NewTime();
        OrveTimeRead(s.get(), back.get());
        EXPECT_EQ(back->startYear, t->startYear);
        EXPECT_EQ(back->startDay, t->startDay);
        EXPECT_EQ(back->slots[kTimeStart].value, t->slots[kTimeStart].value);
        EXPECT_EQ(back->stopDay, c.stopDay);
    }
}

TEST(OrveTimeTest, ReadTakesDatesFromTextsAndMendsLargeValues) {
    TimePtr t = NewTime();
    // Only the block up to END is read, so the 1999 line after it leaves the start at 2007; the #
    // line is passed over.
    Stream in(
        "ORVE_TIME\n# comment\n"
        "  START_TIME 2007045 01 02 03 86400\n"
        "  STOP_TIME 2007046 01 02 03 86401\n"
        "END\nSTART_TIME 1999001 00 00 00 5\n");
    ParseFieldsCount count;
    OrveTimeRead(in.get(), t.get(), &count);
    EXPECT_EQ(t->startYear, 2007);
    EXPECT_EQ(t->startDay, 45);
    EXPECT_EQ(t->slots[kTimeStart].value, 86400);  // kept
    EXPECT_EQ(t->stopDay, 46);
    // 86401 is replaced by the text's time 01 02 03, which is 1 x 3600 + 2 x 60 + 3 = 3723, while
    // 86400 is kept.
    EXPECT_EQ(t->slots[kTimeStop].value, 3723);  // from the text
    EXPECT_TRUE(count.endMet);
    // Five lines are read through END, with ORVE_TIME and the comment included. STOP_TIME is the
    // fourth, and a field that is never met stays at 0.
    EXPECT_EQ(count.lines, 5);
    EXPECT_EQ(count.rowLines[kTimeStop], 4);
    EXPECT_EQ(count.rowLines[kTimeStartResidual], 0);
}

TEST(OrveTimeTest, Residuals) {
    struct Case {
        int unit;
        int32_t value;
        int storedUnit;
        int64_t nanoseconds;
    };
    // Unit 1 multiplies by 1000 and unit 2 by 1,000,000. Any other unit, such as 7 or -1, is
    // stored as 0 and its value taken as nanoseconds.
    const Case cases[] = {
        {0, 250, 0, 250},
        {1, 250, 1, 250000},
        {2, 3, 2, 3000000},
        {7, 3, 0, 3},                // unknown unit stored as nanoseconds
        {2, 5000, 2, 5000000000LL},  // no 32-bit overflow
        {-1, 9, 0, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        TimePtr t = NewTime();
        OrveTimeSetStartResidual(t.get(), c.unit, c.value);
        OrveTimeSetStopResidual(t.get(), c.unit, c.value);
        EXPECT_EQ(t->slots[kTimeStartResidualUnit].value, c.storedUnit);
        EXPECT_STREQ(t->slots[kTimeStartResidualUnit].text, "Nanoseconds");
        EXPECT_EQ(OrveTimeStartResidual(t.get()), c.nanoseconds);
        EXPECT_EQ(OrveTimeStopResidual(t.get()), c.nanoseconds);
    }
    TimePtr t = NewTime();
    // Setting the slots directly skips the setters' mapping of unknown units; a unit of 9 then
    // gives a residual of 0, not 4.
    t->slots[kTimeStopResidualUnit].value = 9;  // as read from a file
    t->slots[kTimeStopResidual].value = 4;
    EXPECT_EQ(OrveTimeStopResidual(t.get()), 0);
}

// ---------------------------------------------------------------------------------------------
// Data source

TEST(OrveSourceTest, NewSourceWritesFiveUnnamedSlots) {
    SourcePtr s = NewSource();
    ASSERT_TRUE(s);
    // A new source has no key and an empty extension, and its write uses a three-blank indent even
    // at indent 0.
    EXPECT_EQ(s->dataKey, 0u);
    EXPECT_STREQ(s->extension, "");
    Stream out;
    OrveSourceWrite(s.get(), out.get(), 0);
    EXPECT_EQ(out.Text(),
              "OrveSource\n"
              "   PROJECT nostring 0\n"
              "   SATELLITE nostring 0\n"
              "   EXPERIMENT nostring 0\n"
              "   INSTRUMENT nostring 0\n"
              "   VIRTUAL_INSTRUMENT nostring 0\n"
              "END\n");
}

TEST(OrveSourceTest, ReadLooksUpTheKey) {
    // CataloguedSource sets up the catalogue that the lookup searches; its key is what a matching
    // block must yield.
    CataloguedSource catalogued;
    const std::string block =
        "OrveSource\n   PROJECT P 1\n   SATELLITE M 1\n   EXPERIMENT E 1\n"
        "   INSTRUMENT I 1\n   VIRTUAL_INSTRUMENT ABC 1\nEND\n";
    {
        SourcePtr s = NewSource();
        Stream in(block);
        StdoutCapture capture;
        OrveSourceRead(in.get(), s.get());
        EXPECT_EQ(capture.Finish(), "");
        EXPECT_EQ(s->dataKey, catalogued.key());
        EXPECT_STREQ(s->slots[kSourceVirtualInstrument].text, "ABC");
        Stream out;
        OrveSourceWrite(s.get(), out.get(), 0);
        // Writing back reproduces the block byte for byte, names and values included.
        EXPECT_EQ(out.Text(), block);
    }
    {
        SourcePtr s = NewSource();
        // XYZ is not found, so the read prints its error and leaves the key at 0, yet it still
        // keeps the text and value it read.
        Stream in("OrveSource\n   VIRTUAL_INSTRUMENT XYZ 4\nEND\n");
        StdoutCapture capture;
        OrveSourceRead(in.get(), s.get());
        EXPECT_EQ(capture.Finish(), "\n Error restoring ORVE Data Source.");
        EXPECT_EQ(s->dataKey, 0u);
        EXPECT_STREQ(s->slots[kSourceVirtualInstrument].text, "XYZ");
        EXPECT_EQ(s->slots[kSourceVirtualInstrument].value, 4);
    }
}

// ---------------------------------------------------------------------------------------------
// Data items

TEST(AttDataTest, DefaultsAndCopy) {
    Att_Data a;
    EXPECT_EQ(a.sensorNumber(), -1);
    EXPECT_EQ(a.sensorGroup(), 0);
    EXPECT_EQ(a.scanUnit(), 0);
    EXPECT_EQ(a.slope(), 1.0f);
    EXPECT_EQ(a.intercept(), 0.0f);
    EXPECT_EQ(a.lowerCutoff(), -3e38f);
    EXPECT_EQ(a.upperCutoff(), 3e38f);

    // copy gives the target its own Att_Data at a different pointer and takes the source's number,
    // 1 over 2, and its settings. Later changes to the copy leave the original at 4.
    Dsrc_Data first(1);
    first.attData()->setSensorGroup(4);
    first.attData()->setSlope(2.5f);
    Dsrc_Data second(2);
    second.copy(first);
    EXPECT_NE(second.attData(), first.attData());
    EXPECT_EQ(second.number(), 1);
    EXPECT_EQ(second.attData()->sensorGroup(), 4);
    second.attData()->setSensorGroup(9);
    EXPECT_EQ(first.attData()->sensorGroup(), 4);
}

// ---------------------------------------------------------------------------------------------
// PDS label settings

TEST(PdsDataTest, Defaults) {
    PDS_Data p;
    // targetTypeName counts from 0, so type 8 is looked up at index 7. Indices 0 to 16 hold names,
    // and 17 or -1 fall outside the table and give N/A.
    EXPECT_EQ(p.targetType(), 8);
    EXPECT_STREQ(p.targetTypeName(p.targetType() - 1), "N/A");
    EXPECT_STREQ(p.targetTypeName(0), "ASTEROID");
    EXPECT_STREQ(p.targetTypeName(16), "SUN");
    EXPECT_STREQ(p.targetTypeName(17), "N/A");
    EXPECT_STREQ(p.targetTypeName(-1), "N/A");
    EXPECT_STREQ(p.description(), "Initial Release");
    // The byte counts include the terminator: Initial Release is 15 characters, so 16 bytes; Note
    // Section is 12, so 13.
    EXPECT_EQ(p.descriptionBytes(), 16u);
    EXPECT_STREQ(p.note(), "Note Section");
    EXPECT_EQ(p.noteBytes(), 13u);
    EXPECT_STREQ(p.dataSetId(), "Unknown");
    EXPECT_STREQ(p.dataFormat(), "E13.6");
    EXPECT_STREQ(p.fileNamePrefix(), "");
    EXPECT_STREQ(p.producerFullName(), "N/A");
    EXPECT_EQ(p.fileVersion(), 1);
    EXPECT_EQ(p.releaseId(), 1);
    EXPECT_EQ(p.revisionId(), 0);
    EXPECT_EQ(p.dataFile(), nullptr);
    EXPECT_EQ(p.startYear(), -1);
    EXPECT_EQ(p.startSeconds(), 0xffffffffu);
}

TEST(PdsDataTest, SettersCutToTheFieldWidth) {
    using Setter = void (PDS_Data::*)(const char *);
    using Getter = const char *(PDS_Data::*)() const;
    // Member-function pointers let one loop check each text field: exactly width characters are
    // kept, three more are cut off, and an empty text is stored as empty.
    struct Case {
        const char *name;
        Setter set;
        Getter get;
        size_t width;
    };
    const Case cases[] = {
        {"host name", &PDS_Data::setInstrumentHostName, &PDS_Data::instrumentHostName, 60},
        {"host id", &PDS_Data::setInstrumentHostId, &PDS_Data::instrumentHostId, 6},
        {"instrument", &PDS_Data::setInstrumentName, &PDS_Data::instrumentName, 60},
        {"instrument id", &PDS_Data::setInstrumentId, &PDS_Data::instrumentId, 12},
        {"target", &PDS_Data::setTargetName, &PDS_Data::targetName, 30},
        {"mission", &PDS_Data::setMissionName, &PDS_Data::missionName, 60},
        {"producer id", &PDS_Data::setProducerId, &PDS_Data::producerId, 20},
        {"producer", &PDS_Data::setProducerFullName, &PDS_Data::producerFullName, 60},
        {"data set", &PDS_Data::setDataSetId, &PDS_Data::dataSetId, 40},
        {"prefix", &PDS_Data::setFileNamePrefix, &PDS_Data::fileNamePrefix, 8},
        {"format", &PDS_Data::setDataFormat, &PDS_Data::dataFormat, 6},
    };
    const std::string longText(100, 'q');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PDS_Data p;
        const std::string exact(c.width, 'w');
        (p.*c.set)(exact.c_str());
        EXPECT_EQ((p.*c.get)(), exact);
        (p.*c.set)((exact + "xyz").c_str());
        EXPECT_EQ((p.*c.get)(), exact);
        (p.*c.set)("");
        EXPECT_STREQ((p.*c.get)(), "");
    }
    PDS_Data p;
    // Target type names are cut to 20 characters, and index 17, outside the table, is ignored
    // without touching entry 16.
    p.setTargetTypeName(3, longText.c_str());
    EXPECT_EQ(std::string(p.targetTypeName(3)), std::string(20, 'q'));
    p.setTargetTypeName(17, "ignored");
    EXPECT_STREQ(p.targetTypeName(16), "SUN");
}

TEST(PdsDataTest, DescriptionCountFollowsTheText) {
    PDS_Data p;
    // The count is recomputed on every set as the text length plus one, growing to 101 and
    // shrinking to 11; an empty note gives 1.
    p.setDescription(std::string(100, 'd').c_str());
    EXPECT_EQ(p.descriptionBytes(), 101u);
    p.setDescription("0123456789");
    EXPECT_EQ(p.descriptionBytes(), 11u);
    EXPECT_STREQ(p.description(), "0123456789");
    p.setNote("");
    EXPECT_EQ(p.noteBytes(), 1u);
}

}  // namespace
}  // namespace pallasite::testing
