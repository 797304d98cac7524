// zeltcp_exit_host: a host of the real library that leaves the unload to the system. It loads
// the library by file name (zeltcp.ini comes from the current folder) and returns from main
// with the library still loaded, so that its detach step runs after the host's exit handlers.
// Usage: zeltcp_exit_host <library>
// Exit code: 0 done; 2 bad command line; 3 library missing.
#include <cstdio>
#include <string>

#include "zelplat/dynlib.h"

int main(int os32_Argc, char **oppcn_Argv) {
  if (os32_Argc != 2) {
    std::fprintf(stderr, "usage: zeltcp_exit_host <library>\n");
    return 2;
  }
  // Never destroyed: its destructor would unload the library before main has returned.
  static zelplat::DynamicLibrary *const hpc_Library = new zelplat::DynamicLibrary();
  std::string c_Error;
  if (!hpc_Library->Load(oppcn_Argv[1], &c_Error)) {
    std::fprintf(stderr, "cannot load %s: %s\n", oppcn_Argv[1], c_Error.c_str());
    return 3;
  }
  return 0;
}
