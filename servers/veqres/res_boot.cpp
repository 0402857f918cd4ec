// veqres: the ambassador's start in the user session's start-up script.
//
// The script is the file named by VEQ_STARTUP, else "$HOME/.profile", which
// login shells and display managers run when a user session starts. The
// ambassador's start is one block:
//
//   <empty line>
//   # BEGIN ================= VEQ =================
//   [ -x "$VEQROOT/bin/tamstart" ] && "$VEQROOT/bin/tamstart" &
//   # END ================= VEQ =================
//   <empty line>
//
// Install copies the script, turning into comments the lines that start the
// ambassador by hand (their upper-case text holds "VEQTAM "), and puts the
// block behind the last line that holds text; when that line is an "exit"
// line the block goes in front of it. Delete turns every line naming
// "tamstart", and again every line naming "VEQTAM", into a comment.
//
// The script is never edited in place: the new text is written to a file
// beside it ("veq<pid>.tmp", created exclusively, links not followed) and
// renamed over it. A link to the script is followed, so the file it names
// is replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "res_int.h"
#include "veq/bind_cfh.h"
#include "veq/bind_env.h"
#include "veq/cfh.h"

namespace {

const char *const kBlock =
    "\n"
    "# BEGIN ================= VEQ =================\n"
    "[ -x \"$VEQROOT/bin/tamstart\" ] && \"$VEQROOT/bin/tamstart\" &\n"
    "# END ================= VEQ =================\n"
    "\n";
constexpr char kComment[] = "# ";

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool holdsText(const std::string &line) {
  for (char c : line)
    if (!std::isspace(static_cast<unsigned char>(c))) return true;
  return false;
}

// The lines of the script; false when it does not exist or cannot be read.
bool readScript(const std::string &path, std::vector<std::string> &lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  for (std::string s; std::getline(in, s);) lines.push_back(s);
  return true;
}

// The file to replace: the script, or the file a link to it names.
std::string target(const std::string &path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? std::string(real) : path;
}

// Replaces the file's contents (written beside it and renamed over it, so
// that a failure leaves the old file whole); 0 or 51.
int replaceFile(const std::string &path, std::string text) {
  CFH_CB *cb = nullptr;
  if (cfh_cbinit(&cb) != 0) return 51;
  cb->path = const_cast<char *>(path.c_str());
  cb->data = text.data();
  cb->size = static_cast<int32_t>(text.size());
  cb->mode = 0644;
  const int rc = cfh_write(cb);
  cfh_cbfree(cb);
  return rc == 0 ? 0 : 51;
}


}  // namespace

std::string res_startupFile(void) {
  if (const char *f = com_genv("VEQ_STARTUP"); f && *f) return f;
  const char *home = com_genv("HOME");
  return std::string(home && *home ? home : ".") + "/.profile";
}

int res_tam_install(void) {
  const std::string path = target(res_startupFile());
  std::vector<std::string> lines;
  std::string text;
  if (!readScript(path, lines)) {
    text = kBlock;
  } else {
    int last = 0, exitLine = 0, n = 0;
    for (const std::string &l : lines) {
      if (!holdsText(l)) continue;
      ++n;
      std::size_t lead = l.find_first_not_of(" \t");
      if (upper(l.substr(lead)).rfind("EXIT", 0) == 0) exitLine = n;
    }
    last = n;
    n = 0;
    for (const std::string &l : lines) {
      const bool counted = holdsText(l);
      if (counted) ++n;
      const std::string out = (upper(l).find("VEQTAM ") != std::string::npos ? kComment : "") + l + "\n";
      if (counted && n == last) {
        if (n == exitLine) text += std::string(kBlock) + out;
        else text += out + kBlock;
        break;
      }
      text += out;
    }
    if (last == 0) text += kBlock;
  }
  const int rc = replaceFile(path, text);
  return rc ? res_veqerror(rc, "the start-up script " + path + " cannot be written") : 0;
}

int res_tam_delete(void) {
  const std::string path = target(res_startupFile());
  std::vector<std::string> lines;
  if (!readScript(path, lines)) return res_veqerror(95, "no start-up script " + path + " to delete from");
  std::string text;
  for (const std::string &l : lines) {
    std::string out = l;
    if (l.find("tamstart") != std::string::npos) out = kComment + out;
    if (l.find("VEQTAM") != std::string::npos) out = kComment + out;
    text += out + "\n";
  }
  const int rc = replaceFile(path, text);
  return rc ? res_veqerror(rc, "the start-up script " + path + " cannot be written") : 0;
}

int res_tam_start(void) { return 0; }
