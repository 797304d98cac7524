// The library entry of zeltcp, shared by the platform entry points: creates and destroys the
// one driver object of the process.
#pragma once

// Creates the driver object and runs its attach step; false fails the load.
bool ZeltcpAttach(void *opv_Instance);
// Runs the detach step and destroys the driver object. oq_ProcessExit: the process is ending
// and the system has already ended its other threads.
void ZeltcpDetach(bool oq_ProcessExit);
