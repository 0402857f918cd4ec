// Environment, arguments, paths and directory lists of veqcomp2.
//
// Environment of a context: the vector handed over by comSetenviron, which
// the context does not own; the first change copies vector and strings into
// the context's memory, from then on the context owns its copy. A context
// that was never given a vector reads the process environment; its first
// change copies that, and the process environment itself is never changed.
// Lookups (comgenv, veq/com.h) see the name=value arguments before "-end"
// first. Every change forgets the cached VEQ_OPT value.
#pragma once

#include "veq/api.h"
#include "veq/com.h"

struct CFH_CB;

extern "C" {

// comgenv; a null ctx uses the library's own context.
VEQ_API char *veqgetenv(COM_DLL *ctx, const char *name);
// Sets name=value (replacing an entry of that name in place, else appending
// one). 0, or -1 when memory runs out (the environment is then unchanged).
// A null name releases the context's copy: the context then has an empty
// environment until the next comSetenviron.
VEQ_API int compenv(COM_DLL *ctx, const char *name, const char *value);
// text "name=value": compenv of name and value; text without '=' and a null
// text are ignored; a null ctx uses the library's own context. Returns 0.
VEQ_API int veqputenv(COM_DLL *ctx, const char *text);
// Deletes the first entry of that name (the later entries move down; its
// string is released when the context owns it). A handed-over vector is
// changed in place; the process environment is copied first.
VEQ_API void comdenv(COM_DLL *ctx, const char *name);
// The context's environment vector (null when it reads the process's).
VEQ_API char **comenv(COM_DLL *ctx);

// Removes the option letters text from the first argument (from argv[1]
// on) that begins with '-' and holds text after the dash; an argument left
// as "-" is removed from the vector and *argc decremented (argv[*argc]
// becomes null). 1 when an argument changed, else 0.
VEQ_API int arg_opts(const char *text, int *argc, char **argv);

// Cleans a path in place: '/' becomes '\', "\.\" becomes "\", and "\..\"
// is folded with the component before it ("a\b\..\c" is "a\c",
// "a\..\c" is "c"); a ".." that has no component before it, or follows a
// drive or the root, stays or goes with the root ("\..\x" is "\x",
// "..\x" stays).
VEQ_API void com_clpath(char *path);
// Changes the current directory; a leading "X:\" names the drive. 0, -1
// when memory fails, else the error number of the change.
VEQ_API int com_chdir(const char *path);
// Finds a program: a name starting with '/' (cleaned) or an executable
// name as given, else along the ':'-separated entries of PATH (comgenv);
// the path found is left in out (size bytes), which is returned. Null when
// not found or size is 0; entries too long for out are skipped.
VEQ_API char *comgxpath(COM_DLL *ctx, const char *name, char *out, int size);

// Turns the directory listing in cb's buffer (one name per line, as
// cfh_lsdir leaves it) into a sorted list text in the same buffer. Names
// are lower-cased and kept when they match pattern ("*" all, else a
// wildcard match without regard to case). Without a format each name
// becomes "<li>name"; with one ("file format\ndirectory format", or one
// format for both) each name is formatted from its base name, extension and
// full name: the formats take only "%s" conversions (with '-', width and
// precision) and "%%"; anything else is copied as it stands. With both
// formats non-empty, directories are always kept. 0; -1 when a name cannot
// be examined or memory fails; -2 when the list does not fit a foreign
// buffer.
VEQ_API int com_build_list(CFH_CB *cb, const char *format, const char *pattern);

}  // extern "C"
