// A re-entrant lock in caller-provided storage, apart from the platform (Windows critical
// section, POSIX recursive mutex). Internal to the library: nothing here is exported.
#pragma once

namespace ZELTGL {
namespace tgllock {

void Init(void *storage);
void Destroy(void *storage);
void Enter(void *storage);
void Leave(void *storage);

}  // namespace tgllock
}  // namespace ZELTGL
