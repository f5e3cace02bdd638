/*
 * Checks that parameter IDs are looked up by their exact, case-sensitive spelling, and that idAt
 * gives an empty string for any index outside 0 to 81.
 */
#include <gtest/gtest.h>

#include "processor/ParameterIds.h"

TEST (ParameterIds, LookupIsExactAndCaseSensitive)
{
    EXPECT_EQ (ParameterIds::numParameterIds, 82);
    EXPECT_GE (ParameterIds::indexOf ("unsionospread"), 0);
    EXPECT_EQ (ParameterIds::indexOf ("unisonospread"), -1);
    EXPECT_EQ (ParameterIds::indexOf ("mpeenabled"), -1);
    EXPECT_EQ (ParameterIds::idAt (ParameterIds::indexOf ("mpeEnabled")), "mpeEnabled");
    EXPECT_TRUE (ParameterIds::idAt (82).isEmpty());
    EXPECT_TRUE (ParameterIds::idAt (-1).isEmpty());
}
