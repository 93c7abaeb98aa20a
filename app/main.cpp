// The converter program. Everything it does on start-up lives in the converter library
// (convert/startup.h), where the tests reach it too; window mode is the window library's.
#include "convert/startup.h"
#include "gui/window_main.h"

int main(int argc, char **argv) {
    return PallasiteMain(argc, argv, RunPallasiteWindow);
}
