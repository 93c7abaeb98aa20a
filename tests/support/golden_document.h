// Test support: the golden document file: one data item and every block, with values that
// differ from the defaults wherever the format allows, and the document it is written from.
//
//   CataloguedSource src;                // P/M/E/I/ABC: the golden source has a data key
//   Pallasitedata doc;
//   FillGoldenDocument(&doc);            // records, one item, flags (data key from the catalogue)
//   // doc.write(f) gives GoldenDocumentText() byte for byte
#pragma once

#include <string>

class Pallasitedata;

namespace pallasite::testing {

// The file text (newline line ends, depth 0).
const std::string &GoldenDocumentText();
// Sets every field the golden file holds, with one item; the source is P/M/E/I/ABC and its
// key is looked up in the current catalogue.
void FillGoldenDocument(Pallasitedata *doc);
// What the document writes, as a text.
std::string WrittenDocument(Pallasitedata &doc);
// Reads a text into the document as a file of the given name: the document's read status.
int ReadDocumentText(Pallasitedata &doc, const std::string &text, const char *name = "golden");

// The golden description (three lines, one of them empty) and note.
inline constexpr const char *kGoldenDescription = "First line\nsecond line\n\nfourth line";
inline constexpr const char *kGoldenNote = "";

}  // namespace pallasite::testing
