// Crashes on purpose (a write through a null pointer), for the check that a crash under Wine
// ends the program at once with Wine's report (cmake/expect-crash.sh).
#include <cstdio>

int main() {
  std::printf("crashing on purpose\n");
  std::fflush(stdout);
  volatile int *nowhere = nullptr;
  *nowhere = 1;
  return 0;
}
