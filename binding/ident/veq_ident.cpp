// The ident record of the build: one record for every program and library.
// Every module carries its own copy, exported as veq_ident, so that a caller
// can ask any module which build it belongs to (binding/CMakeLists.txt).

// Declared in veq/bind_misc.h. Defined protected here: exported like every
// VEQ_API name, but the module's own uses (an ordinal table, the ident line)
// bind to its own copy, never to the copy of the program or of a library
// loaded before it.
extern "C" __attribute__((visibility("protected"))) const char *veq_ident(int code) {
  switch (code) {
    case 1:
    case 2: return "VEQ";
    case 3: return "Linux";
    case 4: return "4.1";
    case 5: return "43";
    case 6: return "98-01-19";
    case 7: return "18:00:00";
    case 8: return "VEQ-ZORVA";
    case 9: return "";
    case 10: return "Test version.";
    default: return nullptr;
  }
}
