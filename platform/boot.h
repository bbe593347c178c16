#pragma once
// Booting the emulated PC on a host: every device put in its start state,
// the program run, and the machine handed back whichever way it ends.
#include "platform/host.h"
#include "platform/machine_options.h"

namespace pc {

// Boots the machine on the host, runs the program and returns its exit code.
// Whatever way the program ends, the vectors are put back and the host shut down.
int RunMachine(Host& host, const MachineOptions& options, void (*program)());

}  // namespace pc
