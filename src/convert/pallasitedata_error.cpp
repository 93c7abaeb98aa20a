// Stand-in error routine of a conversion until the run's own error reporting lands: prints the
// code and ends a batch run with -1, or throws the code to the window.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "convert/pallasitedata.h"

void Pallasitedata::handleError(int code, int /*freeBuffers*/) {
    freeExtraSources();
    if (_interactive)
        throw std::runtime_error("conversion error " + std::to_string(code));
    std::printf("%s  conversion error %d\n\n", path(), code);
    std::fflush(stdout);
    std::exit(-1);
}
