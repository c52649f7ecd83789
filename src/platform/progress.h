// How a long loop of the core shows how far it has come and learns whether to go on.
#pragma once

#include <cstdint>
#include <functional>

namespace tracemill {

// Called now and then during a long loop (a few hundred times in a run at most, never for a
// short one) with the work done so far and the whole work, in units of the loop's choosing.
// Returning false stops the loop: it ends as a failure with the message Msg::Cancelled and
// produces nothing. An empty function is not called.
using Progress = std::function<bool(uint64_t done, uint64_t total)>;

}  // namespace tracemill
