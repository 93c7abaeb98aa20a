#include <gtest/gtest.h>

#include "gui/main_window.h"

#include "convert/dsrc_data.h"
#include "convert/pallasitedata.h"
#include "test_env.h"

#include <string>
#include <vector>

namespace {

using pallasite::testing::PathExists;
using pallasite::testing::TempDirectory;
using pallasite::testing::WriteFile;

// What a conversion that ended by an unexpected exception leaves: the files named by the
// data-file name go once rows were written (the name ends in ".CSV"); before that (the bare
// product name, or none) no file is touched.
TEST(ConversionReleaseTest, RemovesTheStartedProductOnly) {
    struct Case {
        const char *dataFile;  // relative to the directory; "" for none
        std::vector<const char *> gone, kept;
    } cases[] = {
        {"P.CSV", {"P.CSV", "P.LBL"}, {"P", "Q.CSV"}},
        {"P", {}, {"P", "P.CSV", "P.LBL", "Q.CSV"}},
        {"", {}, {"P", "P.CSV", "P.LBL", "Q.CSV"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dataFile);
        TempDirectory dir;
        for (const char *name : {"P", "P.CSV", "P.LBL", "Q.CSV"})
            WriteFile(dir.file(name), "x");
        Pallasitedata document;
        if (*c.dataFile)
            document.setDataFileName(dir.file(c.dataFile).c_str());
        ReleaseFailedConversion(&document);
        for (const char *name : c.gone)
            EXPECT_FALSE(PathExists(dir.file(name))) << name;
        for (const char *name : c.kept)
            EXPECT_TRUE(PathExists(dir.file(name))) << name;
    }
}

// With ALL_SENSOR set the items after the first go, as at the end of a normal run.
TEST(ConversionReleaseTest, ReleasesTheExtraItemsOfAnAllSensorRun) {
    for (int allSensors : {0, 1}) {
        Pallasitedata document;
        LinkList **head = document.sourceList();
        for (int i = 1; i <= 3; ++i)
            *head = LinkAppend(*head, new Dsrc_Data(i));
        document.setAllSensors(static_cast<int8_t>(allSensors));
        ReleaseFailedConversion(&document);
        EXPECT_EQ(document.itemCount(), allSensors ? 1 : 3);
        EXPECT_EQ(document.promote(), nullptr);
    }
}

}  // namespace
