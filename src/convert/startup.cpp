#include "convert/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "catalogue/catalogue.h"
#include "config/config.h"

char programPath[kProgramPathSize] = "";

namespace {

struct ArgInfoDeleter {
    void operator()(ArgInfo *info) const { ArgInfoFree(info); }
};

bool EndsWith(const std::string &text, const char *suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Batch set-up failures print their message on standard output and end the process with -1.
[[noreturn]] void BatchSetupFailure(const std::string &message) {
    std::printf("%s\n", message.c_str());
    std::fflush(stdout);
    std::exit(-1);
}

// Fills the batch run's document from the file named by "-FName".
void BatchSetup(const ArgInfo &args) {
    if (!args.fileName)
        BatchSetupFailure("The filename must be specified using the -FName tag.");
    bool answerFile = false;
    const std::string name = BatchFileName(*args.fileName, &answerFile);
    std::unique_ptr<FILE, int (*)(FILE *)> stream(std::fopen(name.c_str(), "r"), &std::fclose);
    if (!stream)
        BatchSetupFailure("Can't open the file " + name);
    stream.reset();
    PrintUnusedOptionNotices(args);
}

// The window of an interactive run. This build has none: the program says so and ends.
int RunWindow() {
    std::printf("\n The window is not available in this build.  Start the program with"
                " -FName <document> for a batch run.\n");
    std::fflush(stdout);
    return kExitUnavailable;
}

// The conversion of a batch run, once its document is set up; returns the process status.
// The conversion run joins this program later: until then a batch run ends here.
int RunBatchConversion() {
    std::printf("\n The conversion is not available in this build.  Nothing was written.\n");
    std::fflush(stdout);
    return kExitUnavailable;
}

}  // namespace

void SetProgramPath(const char *path) {
    if (!path || std::strlen(path) >= kProgramPathSize) {
        programPath[0] = '\0';
        return;
    }
    std::strcpy(programPath, path);
}

std::string BatchFileName(const std::string &given, bool *answerFile) {
    const bool answer = EndsWith(given, ".ans");
    if (answerFile)
        *answerFile = answer;
    return answer ? given : given + ".PLX";
}

void PrintUnusedOptionNotices(const ArgInfo &args) {
    if (args.colourTable)
        std::printf("-CTbl argument is unused by this application.\n");
    if (args.group != -1)
        std::printf("-G argument is unused by this application.\n");
    if (args.width != -1)
        std::printf("-W argument is unused by this application.\n");
    if (args.height != -1)
        std::printf("-H argument is unused by this application.\n");
    if (args.outputName)
        std::printf("-OName argument is unused by this application.\n");
}

int PallasiteMain(int argc, char **argv) {
    CfgInit();
    dbInitialize();
    SetProgramPath(argc > 0 ? argv[0] : nullptr);
    std::unique_ptr<ArgInfo, ArgInfoDeleter> args(ArgInfoParse(&argc, argv));
    if (!args->fileName)
        return RunWindow();
    BatchSetup(*args);
    return RunBatchConversion();
}
