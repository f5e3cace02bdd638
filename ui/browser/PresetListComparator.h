#pragma once

#include "state/PresetMetadata.h"

/** The order a click on a column header gives: 1 favourites first (either direction), 2 name,
    3 first tag, 4 sound-bank key (not its label), each natural and ignoring case. */
struct PresetListComparator
{
    int sortColumnId = 2;
    int direction = 1;

    int compareElements (const PresetMetadata& a, const PresetMetadata& b) const;
};
