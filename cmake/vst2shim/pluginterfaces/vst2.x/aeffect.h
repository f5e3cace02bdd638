// VST2 interface through the free, header-compatible FST definitions.
#pragma once
#ifndef FST2VST
    #define FST2VST 1
#endif
#include "fst_abi.h"
