// Brevra on Windows: the one glibc extension the programs call, given its Windows meaning.
// Force-included into every file of a Windows build (CMakeLists.txt).
//
// fedisableexcept(FE_ALL_EXCEPT) masks the floating-point exceptions for the process, so a
// division by zero gives an infinity, never a trap. Windows masks them all from the start;
// this keeps it so whatever a loaded DLL did.
#pragma once

#ifdef __cplusplus
#include <cfloat>  // Required for: _controlfp, _MCW_EM
#else
#include <float.h>
#endif

static inline int fedisableexcept(int excepts) {
  (void)excepts;
  _controlfp(_MCW_EM, _MCW_EM);
  return 0;
}
