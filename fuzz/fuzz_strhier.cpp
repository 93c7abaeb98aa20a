// The string-hierarchy reader: one node per line, children by deeper indentation.
#include <cstdio>

#include "fuzz_input.h"
#include "util/strhier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = pallasite::fuzz::WriteInput("input.sel", data, size);
    StrHier *root = StrHierRead(path.c_str());
    if (!root)
        return 0;
    StrHierPrint(root);
    StrHierFreeList(LinkNew(root));
    return 0;
}
