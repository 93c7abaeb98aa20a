// The field queries of the VIDF targets, over the description loaded last.
#pragma once

namespace pallasite::fuzz {

// Asks the current description for every field code (and some beyond) at a few indices, whole
// and in slices, into destinations that grow and into one of fixed room; then its period.
void SweepCurrentVidf();

}  // namespace pallasite::fuzz
