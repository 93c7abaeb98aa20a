// The quarn.cfg reader: KEY="value" lines into the environment table, looked up by GetEnv.
#include "config/config.h"
#include "config/config_testing.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = pallasite::fuzz::WriteInput("quarn.cfg", data, size);
    CfgResetForTesting();
    ReadQuarnCfg(path.c_str());
    for (const char *name : {"QUARN_CONFIG", "QUARN_DATA", "QUARN_DB_TYPE", "QUARN_DB_NAME", ""})
        GetEnv(name);
    EnvPrefixPath("QUARN_DATA", "file");
    FreeQuarnCfg();
    CfgResetForTesting();
    return 0;
}
