/*
 * Compares two records by the current sort column.
 */
#include "ui/browser/PresetListComparator.h"

int PresetListComparator::compareElements (const PresetMetadata& a, const PresetMetadata& b) const
{
    switch (sortColumnId)
    {
        case 1:
            if (a.isFavourite != b.isFavourite)
                return a.isFavourite ? -1 : 1;
            return 0;
        case 2:
            return a.name.compareNatural (b.name, false) * direction;
        case 3:
            // A record with no tags compares as an empty string.
            return a.tags[0].compareNatural (b.tags[0], false) * direction;
        case 4:
            return a.soundbank.compareNatural (b.soundbank, false) * direction;
        default:
            return 0;
    }
}
