#include "convert/startup.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "convert/orve_source.h"
#include "convert/pallasitedata.h"
#include "convert/run.h"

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

// The window of an interactive run; a program built without one says so and ends.
int RunWindow(WindowMain window, int argc, char **argv) {
    if (window)
        return window(argc, argv);
    std::printf("\n The window is not available in this build.  Start the program with"
                " -FName <document> for a batch run.\n");
    std::fflush(stdout);
    return kExitUnavailable;
}

void OnFileSizeLimit(int) {}

// Catches SIGXFSZ with a handler that does nothing: a write past a file-size limit then fails
// with EFBIG, and the run's write-error path removes the product, instead of the kernel's default
// action ending the process and leaving a partial one. A handler rather than SIG_IGN: exec puts a
// handled signal back to its default, so the programs a run or the window starts do not inherit
// an ignored one.
void CatchFileSizeSignal() {
    struct sigaction action {};
    action.sa_handler = &OnFileSizeLimit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &action, nullptr);
}

// The conversion of a batch run, once its document is set up; returns the process status. A
// fatal error of the run ends the process itself (status -1), through the document's error
// routine.
int RunBatchConversion(Pallasitedata &document) {
    create_PDS_data(&document);
    return 0;
}

}  // namespace

void batch_setup(ArgInfo *args, Pallasitedata *document) {
    if (!args || !args->fileName)
        BatchSetupFailure("The filename must be specified using the -FName tag.");
    bool answerFile = false;
    const std::string name = BatchFileName(*args->fileName, &answerFile);
    std::unique_ptr<FILE, int (*)(FILE *)> stream(std::fopen(name.c_str(), "r"), &std::fclose);
    if (!stream)
        BatchSetupFailure("Can't open the file " + name);
    document->setPath(name.c_str());
    const int read = document->read(stream.get(), name.c_str());
    stream.reset();
    if (read != 1)
        BatchSetupFailure(document->readError().empty() ? "Can't read the file " + name
                                                        : document->readError());
    if (answerFile)
        unlink(name.c_str());

    PrintUnusedOptionNotices(*args);
    if (!args->beginText && !args->endText)
        return;
    ApplyTimeOverrides(*args, document->timeRecord());
    if (chk_new_times(document->timeRecord()))
        BatchSetupFailure("The modification to the time parameters results in a start time >= "
                          "stop time error condition.");
}

void ApplyTimeOverrides(const ArgInfo &args, OrveTime *time) {
    if (args.beginText) {
        OrveTimeSetStart(time, args.begin.year, args.begin.day,
                         static_cast<int>(args.begin.second));
        OrveTimeSetStartResidual(time, kResidualNanoseconds,
                                 static_cast<int32_t>(args.begin.nanoseconds));
    }
    if (args.endText) {
        OrveTimeSetStop(time, args.end.year, args.end.day, static_cast<int>(args.end.second));
        OrveTimeSetStopResidual(time, kResidualNanoseconds,
                                static_cast<int32_t>(args.end.nanoseconds));
    }
}

namespace {

// The year of a time normalised by TimeRecordPeriod, which hands it on as a signed 16-bit
// number: the record's own year moved by as many years as the normalisation moved it, so that a
// time carried past the end of year 32767 stays a later time instead of one of year -32768.
int NormalisedYear(int32_t year, int16_t normalised) {
    return year + static_cast<int16_t>(static_cast<uint16_t>(normalised) -
                                       static_cast<uint16_t>(year));
}

}  // namespace

int chk_new_times(OrveTime *time) {
    // The times as the run takes them: an hour of 24 or more is a time of a later day.
    int16_t by, bd, ey, ed;
    int32_t bs, bns, es, ens;
    TimeRecordPeriod(time, &by, &bd, &bs, &bns, &ey, &ed, &es, &ens);
    // The residuals in 64 bits, as they stand.
    return std::make_tuple(NormalisedYear(time->startYear, by), bd, bs,
                           OrveTimeStartResidual(time)) >=
                   std::make_tuple(NormalisedYear(time->stopYear, ey), ed, es,
                                   OrveTimeStopResidual(time))
               ? 1
               : 0;
}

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

int PallasiteMain(int argc, char **argv, WindowMain window) {
    CfgInit();
    dbInitialize();
    SetProgramPath(argc > 0 ? argv[0] : nullptr);
    CatchFileSizeSignal();
    std::unique_ptr<ArgInfo, ArgInfoDeleter> args(ArgInfoParse(&argc, argv));
    if (!args->fileName)
        return RunWindow(window, argc, argv);
    auto document = std::make_unique<Pallasitedata>();
    batch_setup(args.get(), document.get());
    const int status = RunBatchConversion(*document);
    document.reset();
    return status;
}
