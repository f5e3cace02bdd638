// VST2 interface through the free, header-compatible FST definitions.
#pragma once
#include <pluginterfaces/fst/aeffect.h>
