#pragma once
// Settings of the process's memory, which hold for every thread at once.

namespace platform {

// The C library's heap on many threads. By default it raises, for the whole
// process, the size from which blocks are mapped one by one each time such a
// block is handed back, and with it the free space each thread's heap keeps
// before returning memory to the system. One damaged document whose reader
// allocates a lot before it gives up (a package part that unpacks to its size
// limit) then leaves every reader's heap holding tens of megabytes it no
// longer uses. Fixed thresholds keep that in bounds: blocks of 1 MiB and more
// are mapped and returned as soon as they are freed, and a heap keeps at most
// 2 MiB free at its top. The limit lies above the buffers that readers take
// for every document (256 KiB for an inflated stream), which are thus reused
// rather than mapped and unmapped each time, work that does not scale across
// threads.
//
// Set once for the process, at the first call; later calls do nothing. Where
// the C library is not glibc, nothing is set.
void FixHeapThresholds();

}  // namespace platform
