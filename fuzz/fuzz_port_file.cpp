// The promotion's port file: the status window's port read from "<TEMP>/<user>.NamedPipe" when
// the file is there, then the connection attempts to that port (waits skipped).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "promote/promote_testing.h"
#include "promote/status_window.h"
#include "test_env.h"

namespace {

constexpr const char *kPortFile = "fuzz.NamedPipe";

// The port file lives in the scratch directory. Should the promotion look elsewhere, it would
// create a port file of its own, ask the port service and start the window: stop instead.
struct PortFilePlace {
    PortFilePlace() {
        PromoteSetWaitForTesting([](unsigned) {});
        if (StatusPortFilePath() != pallasite::fuzz::ScratchDir() + "/" + kPortFile) {
            std::fprintf(stderr, "the port file is not at %s\n", kPortFile);
            std::abort();
        }
    }
    pallasite::testing::ScopedEnv temp{"TEMP", pallasite::fuzz::ScratchDir()};
    pallasite::testing::ScopedEnv user{"USER", "fuzz"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const PortFilePlace place;
    pallasite::fuzz::WriteInput(kPortFile, data, size);
    const int socket = ConnectStatusWindow();
    if (socket > 0)
        close(socket);
    return 0;
}
