// Shared set-up of the ORVE tests that read a VIDF: a description written by VidfModel, found
// through a stand-in catalogue look-up, and a fresh data set whose description is read from it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "catalogue/catalogue.h"
#include "describe/vidf.h"
#include "describe/vidf_testing.h"
#include "orve/orve.h"
#include "orve_test_util.h"
#include "test_env.h"
#include "vidf_writer.h"

namespace orve_test {

// The period every data set of these tests is opened for.
inline constexpr OrvePeriod kPeriod{2001, 10, 0, 0, 2001, 10, 86399, 0};

class OrveVidfTest : public OrveTest {
  protected:
    void SetUp() override {
        OrveTest::SetUp();
        Catalogue() = {};
        ResetVIDFForTesting();
        SetVIDFFileLookupForTesting(&Lookup);
    }
    void TearDown() override {
        OrveTest::TearDown();
        ResetVIDFForTesting();
    }

    // Writes the description in one format, makes the catalogue name it and creates a fresh data
    // set (key 7, "AB", version 0) for it; the description of an earlier call is forgotten.
    EX_INFO *Use(const pallasite::testing::VidfModel &m, bool text = true) {
        const std::string stem = dir_.file("D" + std::to_string(++files_));
        if (text)
            m.ToText().Write(stem + "V.v3");
        else
            m.ToBinary().Write(stem + "I");
        return UsePath(stem + "I");
    }
    EX_INFO *UsePath(const std::string &path) {
        OrveResetForTesting();
        init_orve();
        SetVIDFFileLookupForTesting(&Lookup);
        Catalogue().path = path;
        if (ir_locate_ex(7, "AB", 0, 1) != 1)
            return nullptr;
        return ex_info_table.current;
    }

    // ir_read_idf_once over kPeriod.
    static ORVE_STATUS ReadOnce() {
        const OrvePeriod &p = kPeriod;
        return ir_read_idf_once(p.byear, p.bday, p.bsec, p.bnsec, p.eyear, p.eday, p.esec, p.ensec);
    }
    // Reads the description of m (text unless said) into a fresh data set.
    ORVE_STATUS Load(const pallasite::testing::VidfModel &m, bool text = true) {
        return Use(m, text) != nullptr ? ReadOnce() : ORVE_LOCATE_NOT_FOUND;
    }

    struct Fake {
        std::string path;
        int result = 1;
    };
    static Fake &Catalogue() {
        static Fake fake;
        return fake;
    }
    static int Lookup(uint32_t, int16_t, int16_t, int32_t, int16_t, int16_t, int32_t, unsigned,
                      const char *, char *path, char *) {
        if (Catalogue().result != 1)
            return Catalogue().result;
        std::snprintf(path, kDbPathSize, "%s", Catalogue().path.c_str());
        return 1;
    }

    pallasite::testing::TempDirectory dir_;
    int files_ = 0;
};

}  // namespace orve_test
