#pragma once
// --png over several processes: a batch is split over processes of its own,
// each with its own emulated PC, as the one process would draw it.
#include <functional>

#include "launcher/command_line.h"

// The processors this process may run on: --jobs when none is given.
int CoresPresent();

// Draws the line's pictures in `jobs` processes (fewer for fewer files; none
// forked for one). `render` is the one-process --png over a part of the
// batch; it prints its errors on stderr and returns its exit code. What the
// parts print comes out in the batch's order, up to the first part that
// failed, whose code is the batch's. A signal that ends the run (Ctrl+C)
// stops every process, leaves no part of a picture behind, and then ends
// this process as it would have ended one drawing alone.
int RenderInJobs(const CommandLine& line, int jobs,
                 const std::function<int(const CommandLine& part)>& render);
