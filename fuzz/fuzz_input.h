// Shared by the fuzz targets: the bytes of one input handed to a reader as a file or a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pallasite::fuzz {

// A directory of the process's own (under $PALLASITE_TEST_TMP, else the system's temporary
// directory), removed with its contents when the process ends normally.
const std::string &ScratchDir();

// Writes the input to ScratchDir()/name, replacing the previous input of that name, and returns
// the path. Every input reuses the same file, so a run leaves no files behind.
std::string WriteInput(const std::string &name, const uint8_t *data, size_t size);

inline std::string_view InputText(const uint8_t *data, size_t size) {
    return {reinterpret_cast<const char *>(data), size};
}

}  // namespace pallasite::fuzz

// The entry point of every target.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
