// Test support, Windows: hooks in the program's import table, for the GL recording layer.
//
// A Windows program calls the entry points of a DLL through its import table: one slot per
// entry point, which the system fills with the entry point's address when it loads the program.
// An ImportHook replaces the slot of an OpenGL (opengl32.dll) or GLU (glu32.dll) entry point
// with a function of the test's own, so every call the program makes (the library's, linked
// in, and the test's) reaches the hook; the DLLs' own calls do not pass through the program's
// table. RealImport gives what the slot held before, for the hook to forward to.
#pragma once

namespace brevra::test {

class ImportHook {
 public:
  // Replaces the program's slot of `name` with `hook` (nothing when the program does not
  // import `name`). Aborts with a message when the slot cannot be written.
  ImportHook(const char* name, void* hook);
};

// The real entry point `name`: the slot's value before its hook, else the DLL's own export.
// nullptr when neither DLL has it.
void* RealImport(const char* name);

}  // namespace brevra::test
