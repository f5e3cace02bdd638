/*
 * Checks that KivMidiMap binds controller numbers 0 to 127 only to recognised parameter ids, and
 * that clear() wipes every binding while leaving the learn settings alone.
 */
#include <gtest/gtest.h>

#include "processor/KivMidiMap.h"
#include "processor/ParameterIds.h"

TEST (KivMidiMap, MapsControllersToKnownParametersOnly)
{
    KivMidiMap map;
    map.setParameterId (74, ParameterIds::filtercutoff);
    map.setParameterId (127, ParameterIds::unsionospread);
    map.setParameterId (20, "unisonospread"); // misspelt: names no parameter
    // Both 128 and -1 fall outside the 0 to 127 controller range, so neither assignment may store
    // anything.
    map.setParameterId (128, ParameterIds::volume);
    map.setParameterId (-1, ParameterIds::volume);

    EXPECT_EQ (map.getParameterId (74), "filtercutoff");
    EXPECT_EQ (map.getParameterId (127), "unsionospread");
    EXPECT_TRUE (map.getParameterId (20).isEmpty());
    EXPECT_TRUE (map.getParameterId (128).isEmpty());
    EXPECT_TRUE (map.getParameterId (-1).isEmpty());

    // An empty id removes an existing binding rather than leaving the old one in place.
    map.setParameterId (74, "");
    EXPECT_TRUE (map.getParameterId (74).isEmpty());
}

TEST (KivMidiMap, ClearEmptiesEntriesButKeepsLearn)
{
    KivMidiMap map;
    map.learnEnabled = true;
    map.setLastParameterId (ParameterIds::volume);
    for (int cc = 0; cc < 128; ++cc)
        map.setParameterId (cc, ParameterIds::volume);

    // Only the 128 bindings are reset; learnEnabled and the last parameter id must survive.
    map.clear();

    EXPECT_TRUE (map.learnEnabled.load());
    EXPECT_EQ (map.getLastParameterId(), "volume");
    for (int cc = 0; cc < 128; ++cc)
        EXPECT_TRUE (map.getParameterId (cc).isEmpty());
}
