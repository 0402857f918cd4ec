// prmtool: loads PRMEDIT by name as the runtime loads a declared DLL and
// calls the exports its arguments name, one after the other in the same
// process (the form table lives as long as the process), printing each
// result, what the export handed back, and the diagnostic of a failure.
//
// Exit codes: 0 every call answered 0; 1 some call answered another code;
// 2 usage error; 3 the library cannot be loaded; 4 an export is missing.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/osd.h"
#include "veq/usage.h"

namespace {

constexpr const char *kProg = "prmtool";

const char *const kManual[] = {
    "NAME",
    "    prmtool - call the exports of the printer parameters library PRMEDIT",
    "",
    "SYNOPSIS",
    "    prmtool CALL [ARG...] [CALL [ARG...]]...",
    "    prmtool -help | -info | -date",
    "",
    "DESCRIPTION",
    "    Loads PRMEDIT as a VEQ-Basic DLL call loads it and makes the calls in",
    "    order, in one process. Each call prints \"NAME = result\" and what the",
    "    export handed back; a result other than 0 is followed by the library's",
    "    diagnostic (Diagnostico). Paths are paths of the system.",
    "    LoadPRMEDITParams PATH        SavePRMEDITParams PATH BACKUP",
    "    LoadPR50Params PATH           SavePR50Params PATH",
    "    SavePRNSRVParams PATH WARNINGS TP50 TP18 TP32 KWE",
    "    BuscaForm NAME                SelectForm NAME REFS",
    "    InsertForm NAME REFS          UpdateForm NAME REFS",
    "    DeleteForm NAME               ListOfForms COMMENTS LEAVEOUT",
    "    HuboCambios                   DestroyPblocks",
    "    Diagnostico                   ChangeVerbose INDEX LEVEL",
    "    IndiceUsuario                 UsuariosActivos",
    "    REFS names buffers, each ended by '@' (\"retd@\"); SelectForm saves",
    "    the buffer as <TMP>\\O<pid>.1 and prints its path. LEAVEOUT \"\" leaves",
    "    no form out. Exit codes: 0 every call answered 0, 1 some did not, 2",
    "    usage error, 3 the library cannot be loaded, 4 an export is missing.",
    "",
    "ENVIRONMENT",
    "    TMP           the directory of the log PRMEDIT.LOG and the buffer",
    "                  files (default C:\\TMP)",
    "    VEQ_LIBPATH   where libprmedit.so is looked for",
    "",
    "EXAMPLE",
    "    prmtool LoadPR50Params FORMS.CFG SavePRNSRVParams PRNSRV.INI WARN.TXT 1 1 1 1",
    "",
    nullptr,
};

int usage(const std::string &why) {
  std::fprintf(stderr, "%s: %s\nusage: %s CALL [ARG...] [CALL [ARG...]]... (%s -help for more)\n", kProg,
               why.c_str(), kProg, kProg);
  return 2;
}

// The argument kinds of a call: 's' a text, 'i' an int32.
struct call_def {
  const char *name;
  const char *args;
};

const call_def kCalls[] = {
    {"LoadPRMEDITParams", "s"}, {"SavePRMEDITParams", "si"}, {"LoadPR50Params", "s"},
    {"SavePR50Params", "s"},    {"SavePRNSRVParams", "ssiiii"}, {"BuscaForm", "s"},
    {"SelectForm", "ss"},       {"InsertForm", "ss"},       {"UpdateForm", "ss"},
    {"DeleteForm", "s"},        {"ListOfForms", "is"},      {"HuboCambios", ""},
    {"DestroyPblocks", ""},     {"Diagnostico", ""},        {"ChangeVerbose", "ii"},
    {"IndiceUsuario", ""},      {"UsuariosActivos", ""},
};

const call_def *find_call(const char *name) {
  for (const call_def &c : kCalls)
    if (!std::strcmp(c.name, name)) return &c;
  return nullptr;
}

bool to_int(const char *text, int32_t &out) {
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

class library {
 public:
  explicit library(OSD_HMODULE mod) : mod_(mod) {}
  ~library() { osd_lib_free(mod_); }
  library(const library &) = delete;
  library &operator=(const library &) = delete;
  void *fn(const char *name) const { return osd_lib_getFunc(mod_, name); }

 private:
  OSD_HMODULE mod_;
};

std::string diagnostic(const library &lib) {
  auto diag = reinterpret_cast<int32_t (*)(char *)>(lib.fn("Diagnostico"));
  char text[256] = {};
  if (diag) diag(text);
  return text;
}

// The path of buffer file <TMP>\O<pid>.1 as the library names it.
std::string output_buffer_file() {
  const char *tmp = std::getenv("TMP");
  std::string dir = tmp && *tmp ? tmp : "C:\\TMP";
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir + (dir.find('\\') != std::string::npos ? "\\" : "/") + "O" + std::to_string(getpid() & 0xFFFF) + ".1";
}

// Makes one call; its result (for the void ChangeVerbose, 0).
int32_t call(const library &lib, const call_def &c, void *f, char **argv) {
  std::vector<int32_t> n(6, 0);
  for (std::size_t k = 0; c.args[k]; ++k)
    if (c.args[k] == 'i') to_int(argv[k], n[k]);
  const std::string name = c.name;
  int32_t rc = 0, out = 0;
  std::string shown;
  using text_fn = int32_t (*)(const char *);
  if (name == "LoadPRMEDITParams" || name == "LoadPR50Params" || name == "SavePR50Params" ||
      name == "DeleteForm") {
    rc = reinterpret_cast<text_fn>(f)(argv[0]);
  } else if (name == "SavePRMEDITParams") {
    rc = reinterpret_cast<int32_t (*)(const char *, int32_t)>(f)(argv[0], n[1]);
  } else if (name == "SavePRNSRVParams") {
    rc = reinterpret_cast<int32_t (*)(const char *, const char *, int32_t *, int32_t, int32_t, int32_t, int32_t)>(f)(
        argv[0], argv[1], &out, n[2], n[3], n[4], n[5]);
    if (rc == 0) shown = " warnings=" + std::to_string(out);
  } else if (name == "BuscaForm") {
    rc = reinterpret_cast<int32_t (*)(const char *, int32_t *)>(f)(argv[0], &out);
    shown = " found=" + std::to_string(out);
  } else if (name == "SelectForm" || name == "InsertForm" || name == "UpdateForm") {
    std::string refs = argv[1];
    rc = reinterpret_cast<int32_t (*)(const char *, char *)>(f)(argv[0], refs.data());
    if (name == "SelectForm" && rc == 0) shown = " buffer=" + std::string(refs.c_str()) + " file=" + output_buffer_file();
  } else if (name == "ListOfForms") {
    std::vector<char> list(4097, '\0');
    rc = reinterpret_cast<int32_t (*)(char *, int32_t, const char *)>(f)(list.data(), n[0], argv[1]);
    shown = std::string(" list=\"") + list.data() + "\"";
  } else if (name == "HuboCambios") {
    rc = reinterpret_cast<int32_t (*)(int32_t *)>(f)(&out);
    shown = " changes=" + std::to_string(out);
  } else if (name == "DestroyPblocks") {
    rc = reinterpret_cast<int32_t (*)()>(f)();
  } else if (name == "Diagnostico") {
    shown = " \"" + diagnostic(lib) + "\"";
  } else if (name == "ChangeVerbose") {
    reinterpret_cast<void (*)(int, int)>(f)(n[0], n[1]);
  } else {  // IndiceUsuario, UsuariosActivos
    rc = reinterpret_cast<int (*)()>(f)();
  }
  std::printf("%s = %d%s\n", c.name, rc, shown.c_str());
  if (rc != 0 && name != "IndiceUsuario" && name != "UsuariosActivos")
    std::printf("  diagnostic: \"%s\"\n", diagnostic(lib).c_str());
  std::fflush(stdout);
  return name == "IndiceUsuario" || name == "UsuariosActivos" ? 0 : rc;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && veq_usage(argc, argv, kManual, kProg)) return 0;
  if (argc < 2) return usage("a call is missing");
  // The whole command line is checked before anything is called.
  for (int i = 1; i < argc;) {
    const call_def *c = find_call(argv[i]);
    if (!c) return usage(std::string("unknown call ") + argv[i]);
    const int want = static_cast<int>(std::strlen(c->args));
    if (argc - i - 1 < want) return usage(std::string(c->name) + " takes " + std::to_string(want) + " arguments");
    for (int k = 0; k < want; ++k) {
      int32_t v = 0;
      if (c->args[k] == 'i' && !to_int(argv[i + 1 + k], v))
        return usage(std::string(c->name) + ": not a number: " + argv[i + 1 + k]);
    }
    i += 1 + want;
  }
  OSD_HMODULE mod = osd_lib_load("PRMEDIT");
  if (!mod) {
    std::fprintf(stderr, "%s: the library PRMEDIT cannot be loaded (VEQ_LIBPATH)\n", kProg);
    return 3;
  }
  const library lib(mod);
  int status = 0;
  for (int i = 1; i < argc;) {
    const call_def &c = *find_call(argv[i]);
    void *f = lib.fn(c.name);
    if (!f) {
      std::fprintf(stderr, "%s: PRMEDIT has no export %s\n", kProg, c.name);
      return 4;
    }
    if (call(lib, c, f, argv + i + 1) != 0) status = 1;
    i += 1 + static_cast<int>(std::strlen(c.args));
  }
  return status;
}
