/*
 * Keeps one scratch directory per process, made on the first call, and writes each input there
 * under its fixed name, replacing the previous one.
 */
#include "fuzz_input.h"

#include "test_env.h"

namespace pallasite::fuzz {

const std::string &ScratchDir() {
    // A function-local static, so every target and every input shares this one directory, created
    // once and thread-safely.
    static const testing::TempDirectory dir;
    return dir.path();
}

std::string WriteInput(const std::string &name, const uint8_t *data, size_t size) {
    std::string path = ScratchDir() + "/" + name;
    testing::WriteFile(path, std::string(InputText(data, size)));
    return path;
}

}  // namespace pallasite::fuzz
