// The converter program. Everything it does on start-up lives in the converter library
// (convert/startup.h), where the tests reach it too.
#include "convert/startup.h"

int main(int argc, char **argv) {
    return PallasiteMain(argc, argv);
}
