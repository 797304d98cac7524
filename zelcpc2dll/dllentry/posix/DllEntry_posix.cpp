// Library entry of zelcpc2 as a shared object: reads zelcpc2.ini when loaded.
#include "../../zelcpc2.h"

__attribute__((constructor)) static void ZelCpc2Attach() { zelcpc2::OnProcessAttach(); }
