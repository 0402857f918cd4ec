// The template of the small bank libraries that VEQ-Basic programs call:
// a registry of the processes that use the library (user index, verbose
// level, process id and sign-on time per user), a trace log in the TMP
// directory, the diagnostic text of the last failure, and the wildcard file
// deletion.
//
// A library built on the template links `veqdllkit` and supplies two hooks:
//
//   int dll_init(void)    runs when a process attaches, after the user index
//                         is given; it names the log (dll_set_tag) and
//                         chooses one log per user or one shared log; not 0
//                         refuses the attachment.
//   void dll_term(void)   runs when the process detaches (the library is
//                         unloaded or the process ends); frees the
//                         library's own resources.
//
// The attachment runs in `veq_module_init`, which the module loader calls
// when the library comes into a process. The registry is a shared segment
// named after the library file ("libtelbank.so": "telbank"), so every
// process that loads the library sees the same one, unless the library
// defines `dllkit_private_registry` as true: then each process has a
// registry of its own and is user 1.
//
// Registry: user indexes 1 to dllkit_max_users, given in order of
// attachment and never reused while the segment exists; a further
// attachment is refused. Indexes outside that range passed to the exports
// answer 0 or an empty text and change nothing.
//
// Log: "<TMP>\<tag>.LOG", or "<TMP>\<tag>.%03d" for users above 1 when the
// library keeps one log per user. It is opened at the first line written:
// with "w", but with "a" by the users after the first of a shared log. The
// process that opens it while no other user is attached first deletes every
// "<TMP>\<tag>.*". Lines of a shared log start with the user index.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "veq/api.h"

inline constexpr int dllkit_max_users = 100;

// Hooks supplied by the library.
int dll_init(void);
void dll_term(void);

// A library whose processes each keep a registry of their own defines this
// as true (the template's weak default is false).
extern const bool dllkit_private_registry;

// --- for the hooks -----------------------------------------------------------

// The log's short name ("DLL" until set) and whether each user above 1 has a
// log of its own; both count only before the first line is written.
void dll_set_tag(const char *tag);
void dll_set_log_per_user(bool per_user);

// The hooks' usual lines: at level 3 ">>>" and "<" around, at level 1
// "Start..." (under dll_init); at level 1 "Terminamos..." (under dll_term).
void dll_start_lines(void);
void dll_end_lines(void);

// --- per-process state -------------------------------------------------------

// The calling process's user index (0 while it is not attached) and its
// verbose level (0 while not attached).
int dll_index(void);
int dll_verbose(void);
// The TMP directory as a path of the system: $TMP, else "C:\TMP", without a
// trailing separator.
const std::string &dll_tmp_dir(void);
// The process id used in the names of per-process files (low 16 bits).
unsigned dll_pid16(void);
// A path of the system ('\' separators, drive letters) as a path of this
// machine.
std::string dll_local_path(const std::string &system_path);

// The diagnostic text of the last failure (at most 255 characters).
const char *dll_diagnostic(void);
// Sets the diagnostic text from a format and writes it to the log at level 1
// and above, as a line of `where`.
void dll_diag(const char *where, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void dll_diag_clear(void);

// --- trace log ---------------------------------------------------------------

// The text without a line end; the text and a line end. Nothing when the
// log cannot be opened.
void LogPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void LogLine(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void LogVPrintf(const char *fmt, std::va_list ap);
// At the caller's verbose level `level` and above: LogHeader(tag), then the
// text as given (a format that ends its own line).
void dll_log(int level, const char *tag, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// Starts a line: "%d " with the user index in a shared log, four blanks per
// call depth at level 3 and above, then "name[time]: ".
void LogHeader(const char *name);
// The local time as "hh:mm:ss.mmm", in a static buffer.
const char *LogTime(void);

// Entry and exit trace of an exported function: counts the call depth and,
// at level 3 and above, writes "name[time]: >" and "name[time]: <".
class dll_trace {
 public:
  explicit dll_trace(const char *name);
  ~dll_trace();
  dll_trace(const dll_trace &) = delete;
  dll_trace &operator=(const dll_trace &) = delete;

 private:
  const char *name_;
};

// --- files -------------------------------------------------------------------

// Deletes every regular file that matches the pattern (a path of the system
// whose last component may hold '*' and '?', matched without regard to
// case). 0; 50 when nothing matched (diagnostic "No había ficheros para
// borrar..."); 5 when the first deletion failed and `warning` is set.
int DeleteWildCard(const char *pattern, int warning);
// The names of the regular files that match the pattern (as above), in the
// directory's own order. 0 (names may be empty); ENOENT or ENOTDIR when the
// directory is missing or the pattern has no last component; another errno
// when the directory cannot be read.
int dll_wild_list(const char *pattern, std::vector<std::string> &names);

// --- exports of every library on the template ----------------------------------

extern "C" {
VEQ_API int IndiceUsuario(void);
VEQ_API int UsuariosActivos(void);
VEQ_API int UserPid(int index);
VEQ_API int UserVerbose(int index);
VEQ_API const char *SignOnTime(int index);
VEQ_API void ChangeVerbose(int index, int level);
}
