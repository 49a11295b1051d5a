#pragma once

#include <string>

namespace pictavo {

class MCPRelay;

// The assistant protocol helper: JSON-RPC on standard input and output, one message per line, every tool call
// relayed to the running application.
namespace MCPHelper {

inline constexpr double endOfInputWait = 30.0;
// Tool calls relayed at once; the rest wait their turn in order. The application admits 32 connections from
// all its clients together, so one assistant's burst must not take them all.
inline constexpr int callsInFlight = 4;
// Calls whose own limit is longer (an area the user picks, a scrolling capture, an hour's export) take turns among
// four of their own, so they never hold up the quick ones.
inline constexpr double longCallSeconds = 300;

// Runs until standard input ends, then waits up to 30 s for calls still running; returns 0.
int run();
// The same loop over any pair of descriptors and relay; `run()` uses 0, 1 and the socket's relay.
int run(int input, int output, const MCPRelay& relay, double drainSeconds = endOfInputWait);

// The application's short version.
std::string appVersion();

}  // namespace MCPHelper
}  // namespace pictavo
