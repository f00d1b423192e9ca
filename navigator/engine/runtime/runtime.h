// The run-time model as the engine core sees it: hidden classes and
// objects, the run record, source stepping and source stop points.
#pragma once

#include "hidden.h"
#include "rtmodel.h"
#include "sourcestep.h"
#include "srcstops.h"
