// The label settings filled from the chosen source: the producer's name from the source's first
// VIDF (on line, fetched, or not to be had) and the producer id and prefix from its PIDF.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/pds_data.h"
#include "describe/pidf_testing.h"
#include "describe/vidf_testing.h"
#include "pidf_writer.h"
#include "promote_standins.h"
#include "stdout_capture.h"
#include "vidf_writer.h"

namespace pallasite::testing {
namespace {

class InferFromSourceTest : public PromoteSourceTest {
  protected:
    void SetUp() override {
        PromoteSourceTest::SetUp();
        PidfResetForTesting();
        ResetVIDFForTesting();
        MakeSource();
        source_->AddV({2001, 1, 0}, {2002, 1, 0});
        VidfModel model = VidfModel::Sample();
        model.contact = {"Ada Producer   ", "Second Line"};
        vidf_ = files_.file("model.I");
        model.ToBinary().Write(vidf_);
    }
    void TearDown() override {
        PidfResetForTesting();
        ResetVIDFForTesting();
        PromoteSourceTest::TearDown();
    }
    void WritePidf(const std::string &experiment, const std::string &vinst) {
        PidfWriter w("ABC");
        w.Float("version", 2.0f).String("experiment", experiment).String("vinst", vinst);
        w.Write(PidfFile());
    }
    // The stand-in fetch of the VIDF makes a copy of the model (failing for the servers given).
    void FetchVidf(std::set<std::string> failServers = {}) {
        DataPromoteBehaviour b;
        b.dataDir = files_.file("data");
        b.pidfDir = pidfDir();
        b.vidfFrom = vidf_;
        b.failServers = std::move(failServers);
        standins_.WriteDataPromote(b);
    }
    int Infer(PDS_Data *p) {
        StdoutCapture progress;
        return p->inferFromSource(source_->key());
    }

    TempDirectory home_;
    ScopedEnv homeEnv_{"HOME", home_.path()};
    std::string vidf_;
};

TEST_F(InferFromSourceTest, VidfOnLine) {
    WritePidf("IMS", "ABCDEFGHIJK");
    WriteFile(DataFile("ABC20010010000I"), ReadFile(vidf_));
    FetchVidf({"srv1"});  // a fetch would fail: the file on line is used
    PDS_Data p;
    p.setDataSetId("kept?");
    p.setTargetName("kept?");
    ASSERT_EQ(Infer(&p), 1);
    EXPECT_STREQ(p.producerFullName(), "Ada Producer");
    EXPECT_STREQ(p.producerId(), "IMS TEAM");
    EXPECT_STREQ(p.fileNamePrefix(), "ABCDEFGH");
    EXPECT_STREQ(p.dataSetId(), "Unknown");  // the defaults come first
    EXPECT_STREQ(p.targetName(), "N/A");
    EXPECT_TRUE(standins_.Calls().empty());
}

// The producer is the first contact line read to at most 80 characters, then without its
// trailing blanks: a longer line of a text file and a full, unterminated record of a binary one
// (the next line follows it) both end at the 80th character.
TEST_F(InferFromSourceTest, ProducerIsTheFirst80CharactersOfTheContact) {
    const std::string first = "Ada Producer" + std::string(68, ' ') + "Tail";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        ResetVIDFForTesting();
        VidfModel model = VidfModel::Sample();
        model.contact = {first, "Second Line"};
        std::filesystem::remove(DataFile("ABC20010010000V.v3"));
        if (binary)
            model.ToBinary().Write(DataFile("ABC20010010000I"));
        else
            model.ToText().Write(DataFile("ABC20010010000V.v3"));
        WritePidf("IMS", "ABC");
        PDS_Data p;
        ASSERT_EQ(Infer(&p), 1);
        EXPECT_STREQ(p.producerFullName(), "Ada Producer");
    }
}

TEST_F(InferFromSourceTest, VidfFetched) {
    WritePidf("ABCDEFGHIJKLMNOP", "ABC");
    FetchVidf();
    PDS_Data p;
    ASSERT_EQ(Infer(&p), 1);
    EXPECT_EQ(standins_.Calls().size(), 1u);
    EXPECT_STREQ(p.producerFullName(), "Ada Producer");
    EXPECT_STREQ(p.producerId(), "ABCDEFGHIJKLMNOP TEA");  // cut at 20
    EXPECT_STREQ(p.fileNamePrefix(), "ABC");
}

TEST_F(InferFromSourceTest, FailedFetchLeavesTheProducerUnknown) {
    WritePidf("IMS", "ABC");
    FetchVidf({"srv1"});
    PDS_Data p;
    p.setProducerFullName("old");
    ASSERT_EQ(Infer(&p), 1);
    EXPECT_EQ(standins_.Calls().size(), 1u);
    EXPECT_STREQ(p.producerFullName(), "N/A");
    EXPECT_STREQ(p.producerId(), "IMS TEAM");
}

TEST_F(InferFromSourceTest, MissingPidfReturnsItsStatus) {
    WriteFile(DataFile("ABC20010010000I"), ReadFile(vidf_));
    PDS_Data p;
    p.setProducerId("old");
    EXPECT_LT(Infer(&p), 0);
    EXPECT_STREQ(p.producerFullName(), "Ada Producer");
    EXPECT_STREQ(p.producerId(), "N/A");
    EXPECT_STREQ(p.fileNamePrefix(), "");
}

}  // namespace
}  // namespace pallasite::testing
