// The text of a promotion server's "SHOW CREATE TABLE", which MirrorDatabase::LocalAddTable
// takes apart and writes again as the local statements: the input is the text.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_input.h"
#include "promote/mirror_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(pallasite::fuzz::InputText(data, size));
    for (auto make : {SQLiteCreateStatements, MySQLCreateStatements}) {
        try {
            for (const std::string &statement : make(text, "local \"`name"))
                if (statement.empty())
                    __builtin_trap();  // every statement has its text
        } catch (const std::invalid_argument &) {
            // A text that is no CREATE TABLE is refused.
        }
    }
    return 0;
}
