// The dump and label listings.
#pragma once

#include <cstdio>

/// What ShowMakros writes.
enum ListingMode : int {
  kListBoth = 0,    ///< the label list, then the dump
  kListDump = 1,    ///< the dump (-d)
  kListLabels = 2,  ///< the label list (-l)
};

/// Writes the listings `mode` names; any other mode writes nothing. Returns 1.
int ShowMakros(FILE* out, int mode);
