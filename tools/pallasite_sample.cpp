// pallasite_sample <directory>: writes the sample mission (configuration, catalogue, description
// files, two hours of ion spectrometer data) into the directory and says where its configuration
// is.
#include <cstdio>
#include <exception>

#include "sample_mission.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    try {
        const pallasite::sample::SampleMission mission =
            pallasite::sample::WriteSampleMission(argv[1]);
        std::printf("Sample mission written to %s\n", mission.root.c_str());
        std::printf("Its configuration: QUARN_HOME=%s\n", mission.quarnHome.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pallasite_sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
