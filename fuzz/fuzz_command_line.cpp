// The command line: the input's lines are the words after the program name, parsed as the
// program parses them, and each word is also read as a "-BTime" time.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convert/arginfo.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The notices go to standard output: keep them out of the fuzzer's log. A colour table is
    // resolved under a set Nalo_GHOME.
    static const bool once = [] {
        setenv("Nalo_GHOME", "/opt/nalo", 1);
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)once;
    std::string_view text = pallasite::fuzz::InputText(data, size);
    std::vector<std::string> words{"pallasite"};
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // A word ends at a NUL byte, as a word of a real argument vector does.
        const std::string_view line = text.substr(0, end);
        words.emplace_back(line.substr(0, line.find('\0')));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    // An invalid time after "-BTime" or "-ETime" ends the process by design: such a vector is
    // only read word by word.
    bool parseable = true;
    for (size_t i = 0; i < words.size(); ++i) {
        ArgTime time;
        const bool valid = ArgTimeFromText(words[i].c_str(), &time);
        if (i > 0 && (words[i - 1] == "-BTime" || words[i - 1] == "-ETime") && !valid)
            parseable = false;
    }
    if (!parseable)
        return 0;
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    ArgInfoFree(ArgInfoParse(&argc, argv.data()));
    std::fflush(stdout);
    return 0;
}
