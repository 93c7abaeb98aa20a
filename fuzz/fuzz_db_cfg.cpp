// The parameter-file reader in its DB.cfg form: item defaults and per-level values attached to a
// fixed project tree, then read back by every look-up of a node's items and paths.
#include "config/config.h"
#include "config/config_testing.h"
#include "config_fixture.h"
#include "fuzz_input.h"
#include "project_walk.h"
#include "samples.h"

namespace {

// The tree the input's levels name: the sources of the seed corpus.
const std::string &ProjectsFile() {
    static const std::string path = [] {
        pallasite::testing::ConfigFixture config;
        pallasite::fuzz::AddSampleSources(config);
        const std::string text = config.projectsText();
        return pallasite::fuzz::WriteInput(
            "PROJECTS.cfg", reinterpret_cast<const uint8_t *>(text.data()), text.size());
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &projectsPath = ProjectsFile();
    const std::string path = pallasite::fuzz::WriteInput("DB.cfg", data, size);
    LinkList *projects = P_Config(projectsPath.c_str());
    DB_Config(path.c_str(), projects);
    pallasite::fuzz::WalkProjects(projects, true);
    StrHierFreeList(projects);
    CfgResetForTesting();
    return 0;
}
