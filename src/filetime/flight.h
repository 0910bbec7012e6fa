// Shifts in flight: the last steps of a file's shift, handed to worker threads where each
// call waits a round trip, so that several files' are under way at once.
#pragma once

#include "platform/platform.h"

#include <string>

// Hands the last steps of a shift (the write of the shifted time through the open file, its
// report under path, the close) on to a worker and returns at once, the file's place in the
// report held; waits first while as many files as there are workers are in flight. Only for
// a file that no other name of the walk leads to.
void sendshift(HANDLE file, const FILETIME &lastwrite, std::string path);

// Returns once every file handed on has landed and its lines are written; the workers stay
// for more. The walk calls it before it writes a file's time itself, so that no line of a
// file that moved waits behind the files in flight: a kill leaves unnamed no more files than
// are in flight.
void landflights();

// Returns once every file handed on has landed (written, reported, closed) and the workers
// have ended; false when none were started. More may be sent after it.
bool landall();
