// The converter program. Everything it does on start-up lives in the converter library
// (convert/startup.h), where the tests reach it too; window mode is the window library's.
#include "convert/startup.h"
#include "gui/window_main.h"

#if defined(__SANITIZE_ADDRESS__)
// In a sanitizer build the leak check at exit leaves out what the X and Motif libraries keep
// for the life of the display (they free nothing at exit, and Xt keeps a little even when the
// display cannot be opened).
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libXm.so\nleak:libXt.so\nleak:libX11.so\nleak:libXft.so\n"
           "leak:libfontconfig.so\nleak:libXrender.so\nleak:libxcb.so\nleak:libXext.so\n";
}
extern "C" const char *__lsan_default_options() {
    return "print_suppressions=0";
}
#endif

int main(int argc, char **argv) {
    return PallasiteMain(argc, argv, RunPallasiteWindow);
}
