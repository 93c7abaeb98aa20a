// The parameter-file reader in its PROJECTS.cfg form: the five-level project tree, walked by
// numbers and by names as the look-ups walk it.
#include <vector>

#include "config/config.h"
#include "fuzz_input.h"
#include "project_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = pallasite::fuzz::WriteInput("PROJECTS.cfg", data, size);
    LinkList *projects = P_Config(path.c_str());
    pallasite::fuzz::WalkProjects(projects, false);
    StrHierFreeList(projects);
    return 0;
}
