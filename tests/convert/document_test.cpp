// The document base class and the converter's document: construction, New, Open, Save and the
// item list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "catalogue_fixture.h"
#include "convert/pallasitedata.h"
#include "golden_document.h"
#include "stdout_capture.h"
#include "test_env.h"

namespace pallasite::testing {
namespace {

// Counts the calls of a document callback.
void Count(void *data) {
    // data must point to an int, and each call adds one, so the tests read how many times New,
    // Open or Save ran its callback.
    ++*static_cast<int *>(data);
}

// The new item's number is one past the current count, and its sensor group is set from group.
// LinkAppend's result is stored back as the list head, so the first append to an empty list
// creates the head.
void AddItem(Pallasitedata &doc, int group) {
    auto *item = new Dsrc_Data(doc.itemCount() + 1);
    item->attData()->setSensorGroup(static_cast<int16_t>(group));
    *doc.sourceList() = LinkAppend(*doc.sourceList(), item);
}

// The walk follows index links from the head with no check for the end, so index must be below
// itemCount().
int GroupOf(Pallasitedata &doc, int index) {
    LinkList *node = *doc.sourceList();
    for (int i = 0; i < index; ++i)
        node = node->next;
    return static_cast<Dsrc_Data *>(node->data)->attData()->sensorGroup();
}

// Each test gets a catalogued source, whose key() the Open test expects as the document's data
// key, and a temporary directory in which dir_.file() names files.
class DocumentTest : public ::testing::Test {
  protected:
    CataloguedSource catalogued_;
    TempDirectory dir_;
};

// The sum 111 holds only when each of the three callbacks ran exactly once. Open and Save return 1
// when a callback is set, and Open clears the modified flag. After reset(), a new document leaves
// news at 1, so reset drops the New callback.
TEST(DocumentBaseTest, CallbacksRunAndClearModified) {
    Document d;
    EXPECT_EQ(d.isModified(), 0);
    int news = 0, opens = 0, saves = 0;
    EXPECT_EQ(d.newDocument(), 1);  // no callbacks: nothing to call
    d.setNewCallback(Count, &news);
    d.setOpenCallback(Count, &opens);
    d.setSaveCallback(Count, &saves);
    d.setModified();
    EXPECT_EQ(d.isModified(), 1);
    EXPECT_EQ(d.open("x"), 1);
    EXPECT_EQ(d.isModified(), 0);
    d.setModified();
    EXPECT_EQ(d.save("x"), 1);
    EXPECT_EQ(d.newDocument(), 1);
    EXPECT_EQ(news + opens * 10 + saves * 100, 111);
    d.reset();
    d.newDocument();
    EXPECT_EQ(news, 1);
}

// A fresh document is named Untitled.PLX and has no data file name, quality -1 but switched on, no
// key, no selection, no items and no promote entry. It still owns its time, PDS and source
// records.
TEST_F(DocumentTest, NewDocumentDefaults) {
    Pallasitedata doc;
    EXPECT_STREQ(doc.path(), "Untitled.PLX");
    EXPECT_STREQ(doc.dataFileName(), "");
    EXPECT_EQ(doc.returnDataQuality(), -1);
    EXPECT_TRUE(doc.dataQualityOn());
    EXPECT_EQ(doc.scfInputVar(), -1);
    EXPECT_EQ(doc.dataKey(), 0u);
    EXPECT_EQ(doc.sourceSelected(), 0);
    EXPECT_EQ(doc.itemCount(), 0);
    EXPECT_EQ(doc.promote(), nullptr);
    ASSERT_NE(doc.timeRecord(), nullptr);
    ASSERT_NE(doc.pdsData(), nullptr);
    ASSERT_NE(doc.source(), nullptr);
    // The time is set to now with texts that say so.
    EXPECT_GT(doc.timeRecord()->startYear, 2000);
    // Dividing the start text by 1000 must give the start year, so the text holds the year
    // followed by three more digits.
    EXPECT_EQ(std::atoi(doc.timeRecord()->slots[kTimeStart].text) / 1000,
              doc.timeRecord()->startYear);
    // A path of 5000 characters is cut to kPallasitePathLength rather than refused.
    const std::string longPath(5000, 'p');
    doc.setPath(longPath.c_str());
    EXPECT_EQ(std::string(doc.path()).size(), kPallasitePathLength);
}

// New clears the items, key, selection, all-sensors flag, quality and path. The time record stays
// the same object, and the values FillGoldenDocument put into it and into the PDS and source
// records remain.
TEST_F(DocumentTest, NewKeepsRecordsAndDropsItems) {
    Pallasitedata doc;
    FillGoldenDocument(&doc);
    AddItem(doc, 5);
    doc.setPath("x.PLX");
    int news = 0;
    doc.setNewCallback(Count, &news);
    OrveTime *time = doc.timeRecord();
    EXPECT_EQ(doc.newDocument(), 1);
    EXPECT_EQ(news, 1);
    EXPECT_EQ(doc.itemCount(), 0);
    EXPECT_EQ(doc.dataKey(), 0u);
    EXPECT_EQ(doc.sourceSelected(), 0);
    EXPECT_EQ(doc.allSensors(), 0);
    EXPECT_EQ(doc.returnDataQuality(), -1);
    EXPECT_STREQ(doc.path(), "Untitled.PLX");
    EXPECT_EQ(doc.timeRecord(), time);
    EXPECT_EQ(time->startDay, 45);
    EXPECT_STREQ(doc.pdsData()->targetName(), "OUTER RING");
    EXPECT_STREQ(doc.source()->slots[kSourceVirtualInstrument].text, "ABC");
}

// With allSensors off the list is left whole; once it is set, only the first item, group 1, stays.
TEST_F(DocumentTest, FreeExtraSourcesOnlyWithAllSensors) {
    Pallasitedata doc;
    AddItem(doc, 1);
    AddItem(doc, 2);
    AddItem(doc, 3);
    doc.freeExtraSources();
    EXPECT_EQ(doc.itemCount(), 3);
    doc.setAllSensors(1);
    doc.freeExtraSources();
    ASSERT_EQ(doc.itemCount(), 1);
    EXPECT_EQ(GroupOf(doc, 0), 1);
}

// Save runs its callback and clears the modified flag before it finds nothing to write, so it
// returns -1 with saves at 1. Neither a bare document nor one with a source but no items creates
// the file, and the path stays Untitled.PLX.
TEST_F(DocumentTest, SaveRefusesAnEmptyDocumentAfterTheCallback) {
    Pallasitedata doc;
    int saves = 0;
    doc.setSaveCallback(Count, &saves);
    const std::string path = dir_.file("empty.PLX");
    doc.setModified();
    EXPECT_EQ(doc.save(path.c_str()), -1);  // no source, no items
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(doc.isModified(), 0);
    EXPECT_FALSE(PathExists(path));
    FillGoldenDocument(&doc);
    doc.clearSources();  // a source but no items
    EXPECT_EQ(doc.save(path.c_str()), -1);
    EXPECT_FALSE(PathExists(path));
    EXPECT_STREQ(doc.path(), "Untitled.PLX");
}

// The existing file's contents are replaced entirely by the document text, and its mode of 0604 is
// kept. The path becomes the saved one, and the data file name is emptied by the save.
TEST_F(DocumentTest, SaveReplacesTheFileWholeAndKeepsItsPermissions) {
    Pallasitedata doc;
    FillGoldenDocument(&doc);
    const std::string path = dir_.file("job.PLX");
    WriteFile(path, "old contents\n");
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    doc.setDataFileName("run.CSV");
    ASSERT_EQ(doc.save(path.c_str()), 1);
    EXPECT_EQ(ReadFile(path), GoldenDocumentText());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_STREQ(doc.path(), path.c_str());
    EXPECT_STREQ(doc.dataFileName(), "");

    // A new file gets the bits "w" gives.
    const mode_t old = ::umask(022);
    // A file created with fopen's "w" mode gets 0666 less the umask, so 022 gives 0644; the umask
    // is restored right after this save.
    const std::string fresh = dir_.file("fresh.PLX");
    ASSERT_EQ(doc.save(fresh.c_str()), 1);
    ::umask(old);
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Both failures return -1 and leave the path unchanged. Saving onto the directory busy fails at
// the rename and leaves busy/keep intact. The directory count of one shows that no temporary file
// remains beside it.
TEST_F(DocumentTest, FailedSaveLeavesTheOldFileAndPath) {
    Pallasitedata doc;
    FillGoldenDocument(&doc);
    // A missing directory: nothing can be written.
    EXPECT_EQ(doc.save(dir_.file("no/such/dir/job.PLX").c_str()), -1);
    // A directory in the way: the rename fails, the temporary file is removed.
    const std::string busy = dir_.file("busy");
    WriteFile(busy + "/keep", "kept\n");
    EXPECT_EQ(doc.save(busy.c_str()), -1);
    EXPECT_EQ(ReadFile(busy + "/keep"), "kept\n");
    EXPECT_STREQ(doc.path(), "Untitled.PLX");
    int entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir_.path()))
        ++entries;
    EXPECT_EQ(entries, 1);  // only "busy"
}

// A missing file sets readError and returns -1. The written text before and after, the item count,
// the time record's address and the path together show that a failed open changes nothing, and the
// Open callback never runs.
TEST_F(DocumentTest, OpenOfAMissingOrMalformedFileChangesNothing) {
    Pallasitedata doc;
    FillGoldenDocument(&doc);
    AddItem(doc, 9);
    int opens = 0;
    doc.setOpenCallback(Count, &opens);
    const std::string before = WrittenDocument(doc);
    OrveTime *time = doc.timeRecord();

    EXPECT_EQ(doc.open(dir_.file("missing.PLX").c_str()), -1);
    EXPECT_NE(doc.readError(), "");
    const std::string bad = dir_.file("bad.PLX");
    std::string text = GoldenDocumentText();
    text.replace(text.find("   RELEASE_ID"), 3, "");  // "RELEASE_ID" loses its indentation only
    text.replace(text.find("   REVISION_ID 4"), 16, "   REVISION_ID x");
    WriteFile(bad, text);
    {
        // Standard output from the failing open is captured only within this block.
        StdoutCapture quiet;
        EXPECT_EQ(doc.open(bad.c_str()), -1);
    }
    EXPECT_EQ(doc.readError(), bad + ":31: REVISION_ID needs a whole number, found \"x\"");
    EXPECT_EQ(WrittenDocument(doc), before);
    EXPECT_EQ(doc.itemCount(), 2);
    EXPECT_EQ(doc.timeRecord(), time);
    EXPECT_STREQ(doc.path(), "Untitled.PLX");
    EXPECT_EQ(opens, 0);
}

// Open replaces the two added items with the file's single item, group 2, and takes the key and
// selection from the file. It keeps the same time, PDS and source objects and clears the modified
// flag.
TEST_F(DocumentTest, OpenReplacesItemsAndKeepsTheRecordObjects) {
    const std::string path = dir_.file("golden.PLX");
    WriteFile(path, GoldenDocumentText());
    Pallasitedata doc;
    AddItem(doc, 4);
    AddItem(doc, 5);
    int opens = 0;
    doc.setOpenCallback(Count, &opens);
    OrveTime *time = doc.timeRecord();
    PDS_Data *pds = doc.pdsData();
    OrveSource *source = doc.source();
    doc.setModified();
    ASSERT_EQ(doc.open(path.c_str()), 1) << doc.readError();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(doc.isModified(), 0);
    EXPECT_EQ(doc.timeRecord(), time);
    EXPECT_EQ(doc.pdsData(), pds);
    EXPECT_EQ(doc.source(), source);
    EXPECT_STREQ(doc.path(), path.c_str());
    EXPECT_EQ(doc.itemCount(), 1);
    EXPECT_EQ(GroupOf(doc, 0), 2);
    EXPECT_EQ(doc.dataKey(), catalogued_.key());
    EXPECT_EQ(doc.sourceSelected(), 1);
}

// A new document saved at once reads back with its own date, not year 0.
TEST_F(DocumentTest, NewDocumentSavedAtOnceKeepsItsDate) {
    // The new document's time is copied before the save and compared with what the saved file
    // reads back as.
    Pallasitedata doc;
    const OrveTime now = *doc.timeRecord();
    OrveSource *s = doc.source();
    const char *names[] = {"P", "M", "E", "I", "ABC"};
    // names has five entries, so kSourceSlotCount must not exceed five; each slot text is bounded
    // by kSdvTextSize.
    for (int i = 0; i < kSourceSlotCount; ++i)
        std::snprintf(s->slots[i].text, kSdvTextSize, "%s", names[i]);
    // OrveSourceSetKey computes the source's dataKey from its slots, and the document takes the
    // same key. One item is added because Save refuses a document without items.
    OrveSourceSetKey(s);
    doc.setDataKey(s->dataKey);
    AddItem(doc, 1);
    const std::string path = dir_.file("new.PLX");
    ASSERT_EQ(doc.save(path.c_str()), 1);
    Pallasitedata back;
    ASSERT_EQ(back.open(path.c_str()), 1) << back.readError();
    EXPECT_EQ(back.timeRecord()->startYear, now.startYear);
    EXPECT_EQ(back.timeRecord()->startDay, now.startDay);
    EXPECT_EQ(back.timeRecord()->stopYear, now.stopYear);
    EXPECT_EQ(back.timeRecord()->stopDay, now.stopDay);
    EXPECT_EQ(back.timeRecord()->slots[kTimeStart].value, now.slots[kTimeStart].value);
}

}  // namespace
}  // namespace pallasite::testing
