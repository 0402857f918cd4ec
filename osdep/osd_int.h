// Internals of veqosdp2 shared by its modules: the package state of the osd
// slot, the path mapping, and the whole-file reading and replacing that the
// profile modules use. Not installed.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "veq/osd.h"

namespace osdi {

// The osd package state of one context: the five cached directories, in
// the order of the record the callers know. Each is set once and never
// changed, so the pointers handed out stay valid for the context's life.
enum OsdDir { DIR_APPL, DIR_DBDIR, DIR_ROOT, DIR_TMP, DIR_USR, DIR_COUNT };
struct OsdState {
  std::mutex m;
  std::optional<std::string> dir[DIR_COUNT];
};

OsdState *state(COM_DLL *ctx);
// The library's default context: the first context that got an osd state.
COM_DLL *defaultCtx();
// The installation root of this program: the directory above the directory
// of the running program (its bin/).
std::string programRoot();

// Maps a path of the system to a path of this machine (see veq/osd.h).
std::string mapPath(const char *path);

// A text file as lines: CR-LF and LF both end a line, the line ends are not
// kept; `lastNl` tells whether the last line had one. Lines may hold NUL
// bytes; parsers look only at the text before the first NUL.
struct TextFile {
  std::vector<std::string> lines;
  bool lastNl = true;
};
// Reads a whole file (mapped path). False when it cannot be opened or read.
bool readTextFile(const std::string &mapped, TextFile &out);
// Replaces a file (mapped path) by content: written to a new file made with
// mkstemp beside it, flushed to disk and renamed over it, keeping the old
// file's permission bits. 0, or the error number; on failure the file is
// unchanged and the new copy removed.
int replaceFile(const std::string &mapped, const std::string &content);

}  // namespace osdi
