// The run-time model as the engine's main sees it: its request handlers
// and its registration, with the model's hidden classes and objects, run
// record, source stepping and source stop points.
#pragma once

#include "hidden.h"
#include "rtmodel.h"
#include "sourcestep.h"
#include "srcstops.h"

// The handlers of the run-time model's rows of the request table
// (rt_requests.def), each reading the request payload and leaving its
// reply in xdp.
namespace runtime_requests {
#define RT_HANDLER(decl) void decl;
#include "rt_requests.def"
#undef RT_HANDLER
}  // namespace runtime_requests

// Registers the run-time model's handlers and its stages of the run with
// the engine core; called once by the engine's main, last of the layers.
void register_runtime_layer();
