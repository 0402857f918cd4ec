// Basic objects as the creators write them, for the interpreter's tools and
// tests: a program text with several routines is compiled routine by
// routine into one object (type tag 0xB455, kind 'V'):
//   0xD4FF  description: "fr" (the format the code needs, at least 7),
//           "vn", "tc" and "da" (YYMMDD), numbers as text (0xCE00)
//   0xDC00  the set's own item, named "", holding its comment "c"
//   0xDC01  one per routine, named by the routine: "r" (0xCC00) the code in
//           stored byte order, "c" its comment
// and written to an object directory through the object-file handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BasRoutine {
  std::string name;
  std::string source;  // label form
};

// Splits a program text into routines: a line "[name]" starts the routine
// name. Lines before the first such line are the program's head (a
// comment, given back through head); a text without any such line is the
// routine "main" (none when it is blank).
std::vector<BasRoutine> bas_splitRoutines(const std::string &text, std::string *head = nullptr);
// Compiles the routines and builds the object: 0, or the compiler's result
// code (*failed names the routine), or 51 when the object cannot be built.
int bas_cobj(const std::vector<BasRoutine> &routines, const std::string &comment, std::vector<uint8_t> &object,
             std::string *failed = nullptr);
// Builds an object from routines already compiled (code in processor
// order) with format as its "fr": 0 or 51.
int bas_mkobj(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &routines, const std::string &comment,
              const std::string &format, std::vector<uint8_t> &object);
// Writes an object of kind 'V' (the object-file handler must be open): 0
// or the handler's result.
int bas_wobj(const char *dir, const char *name, const std::vector<uint8_t> &object);
