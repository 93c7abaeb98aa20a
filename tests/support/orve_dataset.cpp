/*
 * Builds ORVE data sets on disk and in a catalogue. A main set owns a CataloguedSource made from
 * its options, and a companion shares its host's catalogue and adds its own hierarchy row. Both
 * read PostTimePath and RealTimePath through dbCfgGetPath, and AddFile, AddVidf and WriteRealTime
 * write files under these paths, then add the matching catalogue rows. own_vidfs_ links AddVidf to
 * AddFile: once it is set, AddFile stops writing the set's single description.
 */
#include "orve_dataset.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "catalogue/catalogue.h"

namespace pallasite::testing {

OrveDataSet::OrveDataSet(VidfModel vidf, OrveLayout layout, CataloguedSource::Options options)
    : vidf_(std::move(vidf)), layout_(layout) {
    // The paths "/data" and "/rt" are moved into dir_, the set's temporary directory; any other
    // path is kept as given.
    if (options.postTimePath == "/data")
        options.postTimePath = dir_.file("post");
    if (options.realTimePath == "/rt")
        options.realTimePath = dir_.file("rt");
    // The fifth name prefixes every file name; it is "" unless exactly five names are given.
    virt_ = options.names.size() == 5 ? options.names[4] : "";
    source_ = std::make_unique<CataloguedSource>(std::move(options));
    catalogued_ = source_.get();
    key_ = source_->key();
    TakePaths();
}

OrveDataSet::OrveDataSet(OrveDataSet &host, const std::vector<std::string> &names,
                         VidfModel vidf, OrveLayout layout)
    : vidf_(std::move(vidf)), layout_(layout), catalogued_(host.catalogued_) {
    if (names.size() != 5)
        throw std::invalid_argument("OrveDataSet: a companion needs five names");
    virt_ = names[4];
    // The key is the new hierarchy row; WithCompanions must already have declared these names so
    // the configuration has paths for them.
    key_ = catalogued_->catalogue().AddHierarchy(names[0], names[1], names[2], names[3], names[4]);
    TakePaths();
}

CataloguedSource::Options OrveDataSet::WithCompanions(
    const std::vector<std::vector<std::string>> &names, CataloguedSource::Options options) {
    // The earlier callback runs after the companions are added, so options passed through keep
    // their own configuration.
    auto earlier = options.configure;
    options.configure = [names, earlier](ConfigFixture &config) {
        for (const std::vector<std::string> &n : names)
            config.AddSource(n);
        if (earlier)
            earlier(config);
    };
    return options;
}

// A null path leaves the string empty, and the writers then throw logic_error.
void OrveDataSet::TakePaths() {
    if (const char *post = dbCfgGetPath(key_, "PostTimePath"))
        post_ = post;
    if (const char *real = dbCfgGetPath(key_, "RealTimePath"))
        real_ = real;
}

std::string OrveDataSet::PlaybackFile(CatalogueTime begin, char letter) const {
    // The buffer holds the prefix plus 32 characters for the date fields, the letter and the
    // terminator.
    std::vector<char> name(virt_.size() + 32);
    dbMakeFileName(virt_.c_str(), static_cast<uint16_t>(begin.year),
                   static_cast<uint16_t>(begin.day), begin.msec, letter, name.data(), name.size());
    return post_ + "/" + name.data();
}

std::string OrveDataSet::RealTimeFile(char letter) const {
    return real_ + "/" + virt_ + letter;
}

std::string OrveDataSet::AddFile(CatalogueTime begin, CatalogueTime end,
                                 const OrveHeaderFile &headers, const OrveDataFile &data) {
    if (post_.empty())
        throw std::logic_error("OrveDataSet: the source has no PostTimePath");
    std::filesystem::create_directories(post_);
    headers.Write(PlaybackFile(begin, 'H'));
    data.Write(PlaybackFile(begin, 'D'));
    // The 'I' name minus its last character is the stem shared by the H and D files; "V.v3" is
    // appended to it.
    std::string stem = PlaybackFile(begin, 'I');
    stem.pop_back();
    catalogued_->catalogue().AddHdEntry(key_, begin, end);
    // Header and data rows are always added; the set's own description is added only until the
    // first AddVidf.
    if (!own_vidfs_) {
        vidf_.ToText().Write(stem + "V.v3");
        catalogued_->catalogue().AddVEntry(key_, begin, end);
    }
    return stem;
}

void OrveDataSet::AddVidf(CatalogueTime begin, CatalogueTime end, VidfModel vidf) {
    if (post_.empty())
        throw std::logic_error("OrveDataSet: the source has no PostTimePath");
    std::filesystem::create_directories(post_);
    // The period the description states is replaced by [begin, end]; microseconds are zeroed
    // because CatalogueTime carries only milliseconds.
    vidf.s_year = begin.year;
    vidf.s_day = begin.day;
    vidf.s_msec = begin.msec;
    vidf.s_usec = 0;
    vidf.e_year = end.year;
    vidf.e_day = end.day;
    vidf.e_msec = end.msec;
    vidf.e_usec = 0;
    std::string stem = PlaybackFile(begin, 'I');
    stem.pop_back();
    vidf.ToText().Write(stem + "V.v3");
    catalogued_->catalogue().AddVEntry(key_, begin, end);
    own_vidfs_ = true;
}

void OrveDataSet::WriteRealTime(const OrveHeaderFile &headers, const OrveDataFile &data,
                                CatalogueTime begin, CatalogueTime end) {
    if (real_.empty() || post_.empty())
        throw std::logic_error("OrveDataSet: the source lacks a path item");
    std::filesystem::create_directories(real_);
    headers.Write(RealTimeFile('H'));
    data.Write(RealTimeFile('D'));
    // The description is found through the catalogue like that of a playback file.
    std::filesystem::create_directories(post_);
    std::string stem = PlaybackFile(begin, 'I');
    stem.pop_back();
    // This writes the set's own description, not one given to AddVidf.
    vidf_.ToText().Write(stem + "V.v3");
    catalogued_->catalogue().AddVEntry(key_, begin, end);
}

}  // namespace pallasite::testing
