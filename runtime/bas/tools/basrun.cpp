// basrun: evaluates VEQ-Basic expressions and runs VEQ-Basic programs from
// the command line.
//
//   basrun [-ba1 N] [-ba2 N] [name=value ...] expression ... [-]
//   basrun [-ba1 N] [-ba2 N] [name=value ...] [-buf NAME ...] -run FILE [-sub ROUTINE] ...
//
// An argument whose part before its first '=' is an item name (letters,
// digits, '_', '.', '[', ']', behind an optional '#', '##', '!' or '$'; not
// starting with a digit) sets that item as a text: name in the default
// buffer, #name in "local", ##name in the parameter buffer, !name in
// "curr", $NAME in the environment, buf.item in buffer buf (made when
// missing). Every other argument is an expression (write a comparison with
// blanks, "a = 1", or in parentheses); it is compiled and evaluated and its
// value printed on a line of its own, or "!error N" with the evaluator's
// error code, or "!compile N" when it does not compile. "-" reads further
// arguments from standard input, one per line. -ba1 and -ba2 set the
// customizing keys of the value stack's size and of the decimals kept.
//
// -run FILE compiles the program text FILE (routines in label form, each
// started by a line "[name]"; text before the first such line is the
// routine "main") into a Basic object, as the creators write it, in a
// temporary object directory "basrun", and runs its first routine (or
// ROUTINE) as the runtime runs a subroutine: a one-line "gosub
// basrun.FILE.ROUTINE" with "dial" as dialogue and default buffer and
// "local" as local buffer. It prints the end state, the exit code, the
// Basic error with its line and statement index, a message, stop data or
// key when there is one, and the items of "dial", of "curr" and of every
// buffer named by a -buf option given before -run (texts and numbers as
// they stand, other items as their bytes in hexadecimal). In this mode plain names
// of name=value are items of "dial".
//
// -debug KEYS (before -run) runs the programs under the line debugger on
// the headless window manager: KEYS are the developer's keys as
// comma-separated TYPE/VALUE pairs (8/15 run, 8/5 step over, 13/1 toggle the
// cursor line's breakpoint, 8/1 and 8/2 cursor up and down, 3/20 stop
// debugging, 3/52 with the pointer line ...); a stop without a key left
// runs on. Every stop prints "debugger stops: " and the line with the
// statement about to run in brackets.
//
// -help, --help, -info, -? (and -h) among the leading options print the usage,
// -date the ident line; nothing is evaluated.
//
// Exit code 0; 1 when an evaluation failed or a program ended with a Basic
// error; 2 when a text did not compile or the set-up failed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bas_cexp.h"
#include "veq/tdb_script.h"
#include "bas_cobj.h"
#include "veq/bpa.h"
#include "bas_env.h"
#include "veq/bas_ip.h"
#include "veq/bas_var.h"
#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/usage.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *kObjectDir = "basrun";

const char *const kUsage[] = {
    "usage: basrun [-ba1 N] [-ba2 N] [name=value ...] expression ... [-]",
    "       basrun [-ba1 N] [-ba2 N] [name=value ...] [-buf NAME ...] [-debug KEYS] -run FILE [-sub ROUTINE] ...",
    "    evaluates VEQ-Basic expressions, or runs the program text FILE, and",
    "    prints the results; basrun -help | -date",
    nullptr,
};

int usage() { return veq_usageFail(kUsage, 2); }

// What an evaluator's error code means.
const char *evalError(int err) {
  switch (err) {
    case 0: return "no error";
    case 1: return "the value stack is full";
    case 2: return "malformed code";
    case 5: return "division by zero";
    case 4: return "an object, routine or format that is not there";
    case 7: return "an operator or statement that is not built yet";
    default: return "the evaluation failed";
  }
}

const char *stateName(int state) {
  switch (state) {
    case BAS_ST_END: return "end";
    case BAS_ST_ERR: return "err";
    case BAS_ST_WARN: return "warn";
    case BAS_ST_ERROR: return "Basic error";
    case BAS_ST_EXIT: return "exit";
    case BAS_ST_STOPDATA: return "stop with data";
    case BAS_ST_KEY: return "key for the dialogue";
    default: return "other";
  }
}

// The object name of a program file: its name without extension, at most
// 32 characters, blanks made '_'.
std::string objectName(const std::string &file) {
  std::string name = fs::path(file).stem().string().substr(0, 32);
  for (char &c : name)
    if (c == ' ') c = '_';
  return name.empty() ? "program" : name;
}

bool isPreset(const std::string &arg, size_t *eq) {
  *eq = arg.find('=');
  if (*eq == std::string::npos || *eq == 0) return false;
  size_t i = 0;
  while (i < *eq && (arg[i] == '#' || arg[i] == '!' || arg[i] == '$')) ++i;
  if (i == *eq || (arg[i] >= '0' && arg[i] <= '9')) return false;
  for (; i < *eq; ++i) {
    const char c = arg[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

// Prints the items of a buffer, one a line: texts and numbers as they
// stand, other items as their length and bytes in hexadecimal.
void printBuffer(const char *name, TLV_ADM *h) {
  if (h == nullptr) {
    std::printf("%s: (no such buffer)\n", name);
    return;
  }
  std::printf("%s:\n", name);
  for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
    const int dt = tlv_typeData(r->item);
    if (dt == TLV_DT_DELETED || tlv_typeFid(r->item) == 0) continue;
    const ptrdiff_t room = r->item + tlv_length(r->item) - r->value;
    const size_t length = room > 0 ? static_cast<size_t>(room) : 0;
    if (dt == TLV_DT_TEXT || dt == TLV_DT_NUMTEXT) {
      const void *nul = std::memchr(r->value, 0, length);
      const size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - r->value) : length;
      std::printf("  %s = %.*s\n", tlv_dataFid(r->item), static_cast<int>(n), reinterpret_cast<const char *>(r->value));
      continue;
    }
    std::printf("  %s = (%zu bytes)", tlv_dataFid(r->item), length);
    for (size_t i = 0; i < length; ++i) std::printf(" %02x", r->value[i]);
    std::printf("\n");
  }
}

// A graph text: behind its comment lines ('#' ...) the first character is
// '<'.
bool isGraphText(const std::string &text) {
  size_t at = 0;
  while (at < text.size() && text[at] == '#') {
    const size_t nl = text.find('\n', at);
    if (nl == std::string::npos) return false;
    at = nl + 1;
  }
  return at < text.size() && text[at] == '<';
}

// Compiles a graph text into an object whose routine "main" is its packet:
// 0 or the compiler's result code.
int graphObject(const std::string &text, const std::string &comment, std::vector<uint8_t> &object) {
  BPA_CTX *ctx = bpa_open(nullptr, BPA_KIND_SUBR, nullptr, nullptr, -1);
  if (ctx == nullptr) return 51;
  uint8_t *out = nullptr;
  uint32_t len = 0;
  int rc = bpa_graph(ctx, text.c_str(), &out, &len, 0, 0);
  if (rc == 0) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> routines;
    routines.emplace_back("main", std::vector<uint8_t>(out, out + len));
    rc = bas_mkobj(routines, comment, "8", object);
  } else if (const char *at = bpa_graph_errpos(ctx)) {
    std::fprintf(stderr, "basrun: the graph text does not compile at offset %ld\n", static_cast<long>(at - text.c_str()));
  }
  bpa_free(out);
  bpa_close(ctx);
  return rc;
}

struct Run {
  BasEnv env;
  std::vector<std::string> shown;  // buffers printed after a program
  int status = 0;
  bool program = false;  // plain names are items of "dial"
  bool debug = false;    // -debug: the line debugger follows the programs
  fs::path objBase;      // the temporary object base of -run

  void preset(const std::string &name, const std::string &value) {
    const size_t dot = name.find('.');
    if (name[0] != '#' && name[0] != '!' && name[0] != '$' && dot != std::string::npos &&
        tlv_gbid(name.substr(0, dot).c_str(), 0, 0) == nullptr)
      tlv_openUsr(name.substr(0, dot).c_str(), 0, 1024);
    TLV_ADM *deflt = program ? env.dial : env.sect;
    if (bassputText(name.c_str(), env.local, deflt, env.dial, value.c_str()) == 0) {
      std::fprintf(stderr, "basrun: cannot set %s\n", name.c_str());
      status = 2;
    }
  }

  void expression(const std::string &text) {
    std::vector<uint8_t> code;
    const int rc = bas_cexp(text.c_str(), code);
    if (rc != 0) {
      std::printf("!compile %d\n", rc);
      std::fprintf(stderr, "basrun: cannot compile: %s\n", text.c_str());
      status = 2;
      return;
    }
    const int err = env.eval(code.data(), code.size());
    if (err != 0) {
      std::printf("!error %d\n", err);
      std::fprintf(stderr, "basrun: %s: error %d: %s\n", text.c_str(), err, evalError(err));
      if (status == 0) status = 1;
      return;
    }
    const BAS_VALUE *v = env.state.result;
    std::fwrite(v->text, 1, v->length, stdout);
    std::fputc('\n', stdout);
  }

  // Compiles the program file into an object and runs the routine.
  void run(const std::string &file, const std::string &sub) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "basrun: cannot read %s\n", file.c_str());
      status = 2;
      return;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<BasRoutine> routines;
    std::vector<uint8_t> object;
    std::string failed;
    int rc = 0;
    if (isGraphText(text.str())) {
      // A graph text: its packet is the object's routine "main".
      routines.push_back(BasRoutine{"main", ""});
      rc = graphObject(text.str(), fs::path(file).filename().string(), object);
      failed = "main";
    } else {
      routines = bas_splitRoutines(text.str());
      if (routines.empty()) {
        std::fprintf(stderr, "basrun: %s holds no routine\n", file.c_str());
        status = 2;
        return;
      }
      rc = bas_cobj(routines, fs::path(file).filename().string(), object, &failed);
    }
    if (rc != 0) {
      std::printf("!compile %d\n", rc);
      std::fprintf(stderr, "basrun: routine %s of %s does not compile (%d)\n", failed.c_str(), file.c_str(), rc);
      status = 2;
      return;
    }
    const std::string obj = objectName(file);
    const std::string routine = sub.empty() ? routines.front().name : sub;
    int32_t *st = nullptr;
    if (fih_Open(&st) > 0 || bas_wobj(kObjectDir, obj.c_str(), object) != 0) {
      std::fprintf(stderr, "basrun: cannot write the object %s.%s\n", kObjectDir, obj.c_str());
      status = 2;
      return;
    }
    const std::string ref = std::string(kObjectDir) + "." + obj + "." + routine;
    const std::string progName = std::string(kObjectDir) + ".koz";
    BasicParamBlock *pb = bas_ip_newSubr(ref.c_str());
    if (pb == nullptr) {
      std::fprintf(stderr, "basrun: cannot call %s\n", ref.c_str());
      status = 2;
      return;
    }
    uint8_t keyType = 0, keyValue = 0;
    bas_ip_fillPb(pb, progName.c_str(), env.dial, env.dial, env.local, &keyType, &keyValue, debug ? 1 : 0,
                  const_cast<char *>("basrun"));
    bas_ip(pb);
    std::printf("ran %s of %s\n", routine.c_str(), file.c_str());
    std::printf("state %d (%s), exit code %u\n", pb->state, stateName(pb->state), pb->exitCode);
    std::printf("error %d at line %d, statement %d (%s)\n", pb->basicErr, pb->errLine, pb->errStmt,
                evalError(pb->basicErr));
    if ((pb->state == BAS_ST_ERR || pb->state == BAS_ST_WARN) && pb->msgText != nullptr)
      std::printf("message: %s\n", pb->msgText);
    if (pb->state == BAS_ST_STOPDATA && pb->stopData != nullptr) std::printf("stop data: %s\n", pb->stopData);
    if (pb->state == BAS_ST_KEY) std::printf("key: %d %d\n", keyType, keyValue);
    if (pb->state == BAS_ST_ERROR && status == 0) status = 1;
    bas_ip_deleteSubr(pb);
    printBuffer("dial", env.dial);
    printBuffer("curr", env.curr);
    for (const std::string &name : shown) printBuffer(name.c_str(), tlv_gbid(name.c_str(), 0, 0));
    fih_Close();
  }

  void argument(const std::string &arg) {
    size_t eq = 0;
    if (arg.empty()) return;
    if (isPreset(arg, &eq))
      preset(arg.substr(0, eq), arg.substr(eq + 1));
    else
      expression(arg);
  }
};

}  // namespace

int main(int argc, char **argv) {
  const char *ba1 = nullptr, *ba2 = nullptr;
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "-ba1") == 0 && i + 1 < argc) {
      ba1 = argv[++i];
    } else if (std::strcmp(argv[i], "-ba2") == 0 && i + 1 < argc) {
      ba2 = argv[++i];
    } else if (const int opt = std::strcmp(argv[i], "-h") == 0 ? VEQ_USAGE_HELP : veq_usageOpt(argv[i])) {
      // A usage option among the leading options is answered, never evaluated.
      veq_usagePrint(opt == VEQ_USAGE_HELP ? kUsage : nullptr, "basrun");
      return 0;
    } else {
      break;
    }
  }
  if (i >= argc) return usage();
  Run run;
  // A program runs from an object directory of its own.
  for (int j = i; j < argc; ++j) run.program = run.program || std::strcmp(argv[j], "-run") == 0;
  if (run.program) {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/basrun.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "basrun: cannot make a temporary directory\n");
      return 2;
    }
    run.objBase = pattern;
    std::error_code ec;
    fs::create_directories(run.objBase / kObjectDir, ec);
    setenv("VEQ_PATH", pattern.c_str(), 1);
    setenv("VEQ_SYSPATH", pattern.c_str(), 1);
    unsetenv("VEQ_PRIVATE");
  }
  if (!run.env.open(ba1, ba2)) {
    std::fprintf(stderr, "basrun: cannot set up the runtime\n");
    return 2;
  }
  // The object directories of VEQ_PATH, as the runtime opens them, for
  // veqdir and veqfile.
  int32_t *fileStatus = nullptr;
  const bool files = fih_Open(&fileStatus) == 0;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "-") == 0) {
      std::string line;
      while (std::getline(std::cin, line)) run.argument(line);
    } else if (std::strcmp(argv[i], "-buf") == 0 && i + 1 < argc) {
      run.shown.emplace_back(argv[++i]);
    } else if (std::strcmp(argv[i], "-debug") == 0 && i + 1 < argc) {
      if (tdb_scriptStart(argv[++i], stdout) != 0) {
        std::fprintf(stderr, "basrun: cannot start the debugger\n");
        run.status = 2;
        break;
      }
      run.debug = true;
    } else if (std::strcmp(argv[i], "-run") == 0 && i + 1 < argc) {
      const std::string file = argv[++i];
      std::string sub;
      if (i + 2 < argc && std::strcmp(argv[i + 1], "-sub") == 0) {
        sub = argv[i + 2];
        i += 2;
      }
      run.run(file, sub);
    } else {
      run.argument(argv[i]);
    }
  }
  std::fflush(stdout);
  if (run.debug) tdb_scriptEnd();
  if (files) fih_Close();
  run.env.close();
  if (!run.objBase.empty()) {
    std::error_code ec;
    fs::remove_all(run.objBase, ec);
  }
  return run.status;
}
