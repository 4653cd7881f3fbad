// The running program's own file, for the fogliame tools: to find what lies beside it, and to
// start it again (workers.h). Kept apart because on Windows it needs the system's headers, which
// the files that see the platform layer cannot include.
#pragma once

#include <filesystem>

namespace fogliame {

// The program's file as the system knows it (/proc/self/exe; GetModuleFileNameW on Windows);
// empty when the system does not say.
std::filesystem::path ProgramPath();

}  // namespace fogliame
