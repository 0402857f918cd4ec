// bankcall: loads a small bank library by module name, as the runtime loads
// a declared DLL, and calls its exports with arguments from the command
// line, printing each result and out-value. Calls separated by "+" run one
// after another in the same process (FileReadero keeps its files open from
// one call to the next).
//
// ProcesaCuentas takes a sample file instead of its arguments: the lines
// "width N", "flags N", "weights GGddd...", and per account "record ...",
// "cuentas ..." and "saldos ..." (the value is the rest of the line after
// one blank). bankcall writes the input buffer files "CUENTAS" and
// "SALDOS" from it into TMP, makes the call, and prints the sorted list
// and every account's fields of the five output buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "veq/buffile.h"
#include "veq/dllkit.h"
#include "veq/osd.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: bankcall <module> <export> [argument ...] [+ <export> [argument ...]] ...",
    "Loads the library by module name (TELBANK, BASECONV, FILEREAD, FILECOPY ...) and calls the exports:",
    "    ProcesaCuentas <sample file>",
    "    CambiaBase <from base> <to base> <number>",
    "    ConverChar <hexadecimal text>          (the packed bytes are printed in hexadecimal)",
    "    FileReadero <file> <lines> <bytes>",
    "    CierraFichero <file>",
    "    ADADir <pattern> <separator> <size> <kind>",
    "    CopiaFichero <source> <destination>",
    "    InsertaEnLista <name> <title>         (TASKREG; prints the switch and application handles)",
    "    BorraDeLista <switch> <application>",
    "    IndiceUsuario | UsuariosActivos | UserPid <i> | UserVerbose <i> | SignOnTime <i> | ChangeVerbose <i> <level>",
    "    sleep <seconds>                       (no export: waits, keeping the library loaded)",
    "Prints \"<export> = <result>\" and the out-values of each call. Ends with 0 when every call was made,",
    "2 when the module or an export is missing or a sample cannot be read, 1 a usage error.",
    nullptr,
};

OSD_HMODULE g_mod = nullptr;

template <class F>
F fn(const char *name) {
  return reinterpret_cast<F>(osd_lib_getFunc(g_mod, name));
}

int32_t num(const std::string &s) { return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 0)); }

std::string hex(const std::string &bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    s += b;
  }
  return s;
}

void result(const char *name, long rc) { std::printf("%s = %ld\n", name, rc); }

std::string local_tmp() { return dll_local_path(dll_tmp_dir()); }

std::string buffer_file(char letter, int n) {
  return local_tmp() + "/" + letter + std::to_string(dll_pid16()) + "." + std::to_string(n);
}

bool write_buffer(const std::string &path, const std::vector<std::pair<std::string, std::string>> &fields) {
  const std::string bytes = BufImage(fields);
  if (bytes.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

int procesa(const std::vector<std::string> &args) {
  if (args.size() != 1) return 1;
  std::ifstream in(args[0]);
  if (!in) {
    std::fprintf(stderr, "bankcall: cannot read the sample %s\n", args[0].c_str());
    return 2;
  }
  unsigned width = 29;
  int flags = 7;
  std::string weights, list, record;
  std::vector<std::pair<std::string, std::string>> cuentas, saldos;
  std::vector<std::string> records;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t sp = line.find(' ');
    const std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (key == "width") width = static_cast<unsigned>(num(value));
    else if (key == "flags") flags = num(value);
    else if (key == "weights") weights += value + "\n";
    else if (key == "record") {
      record = value.substr(0, 28);
      record.resize(28, ' ');
      records.push_back(record);
      std::string r = record;
      r.resize(width > 0 ? width - 1 : 0, ' ');
      list += r + (width > 0 ? "|" : "");
    } else if (key == "cuentas") cuentas.push_back({record, value});
    else if (key == "saldos") saldos.push_back({record.substr(1, 11) + record.substr(20, 8), value});
  }
  if (!write_buffer(buffer_file('I', 1), cuentas) || !write_buffer(buffer_file('I', 2), saldos)) {
    std::fprintf(stderr, "bankcall: cannot write the input buffer files into %s\n", local_tmp().c_str());
    return 2;
  }
  auto call = fn<int32_t (*)(char *, uint32_t, char *, const char *, const char *, int32_t)>("ProcesaCuentas");
  if (!call) return 2;
  result("ProcesaCuentas", call(list.data(), width, weights.data(), "", "", flags));
  for (std::size_t i = 0; width > 0 && i < list.size(); i += width)
    std::printf("cuentas[%zu] = '%s'\n", i / width, list.substr(i, width).c_str());
  // The output buffers as the calling program loads them: the first names
  // every buffer by its file number.
  BufOpClear(0);
  std::vector<std::string> names;
  if (LoadBuffer(buffer_file('O', 1).c_str(), "_names") == 0) {
    for (int n = 1;; ++n) {
      char name[256];
      if (ContenidoEnCampo("_names", ("_ckeeseasr[" + std::to_string(n) + "]").c_str(), name, sizeof name)) break;
      names.push_back(name);
    }
  }
  for (std::size_t n = 0; n < names.size(); ++n) LoadBuffer(buffer_file('O', static_cast<int>(n + 1)).c_str(), names[n].c_str());
  for (std::size_t i = 0; width > 0 && i < list.size(); i += width) {
    const std::string rec = list.substr(i, width - 1);
    for (const std::string &b : names) {
      char value[1024];
      if (ContenidoEnCampo(b.c_str(), rec.c_str(), value, sizeof value) == 0)
        std::printf("%s.%s = '%s'\n", b.c_str(), rec.c_str(), value);
    }
  }
  BufOpTerminate();
  return 0;
}

// One call; 0 made, 1 usage, 2 missing export.
int call(const std::string &name, const std::vector<std::string> &a) {
  if (name == "ProcesaCuentas") return procesa(a);
  if (name == "sleep" && a.size() == 1) {
    std::fflush(stdout);
    sleep(static_cast<unsigned>(num(a[0])));
    return 0;
  }
  void *p = osd_lib_getFunc(g_mod, name.c_str());
  if (!p) {
    std::fprintf(stderr, "bankcall: the module has no export %s\n", name.c_str());
    return 2;
  }
  const auto need = [&](std::size_t n) { return a.size() == n; };
  if (name == "CambiaBase" && need(3)) {
    std::string number = a[2];
    char out[40] = "";
    result("CambiaBase", reinterpret_cast<int32_t (*)(int32_t, int32_t, char *, char *)>(p)(num(a[0]), num(a[1]),
                                                                                             number.data(), out));
    std::printf("number = '%s'\nout = '%s'\n", number.c_str(), out);
  } else if (name == "ConverChar" && need(1)) {
    std::vector<char> packed(a[0].size() / 2 + 8), nulls(a[0].size() * 6 + 16);
    result("ConverChar", reinterpret_cast<int32_t (*)(const char *, char *, char *)>(p)(a[0].c_str(), packed.data(),
                                                                                        nulls.data()));
    std::printf("packed = %s\nnulls = '%s'\n", hex(packed.data()).c_str(), nulls.data());
  } else if (name == "FileReadero" && need(3)) {
    std::vector<char> out(10001);
    result("FileReadero", reinterpret_cast<int32_t (*)(const char *, int32_t, int32_t, char *)>(p)(
                              a[0].c_str(), num(a[1]), num(a[2]), out.data()));
    std::printf("text = '%s'\n", out.data());
  } else if (name == "CierraFichero" && need(1)) {
    result("CierraFichero", reinterpret_cast<int32_t (*)(const char *)>(p)(a[0].c_str()));
  } else if (name == "ADADir" && need(4)) {
    const int32_t size = num(a[2]);
    std::vector<char> out(size > 0 ? static_cast<std::size_t>(size) : 1);
    int32_t count = 0;
    result("ADADir", reinterpret_cast<int32_t (*)(const char *, const char *, int32_t, const char *, char *, int32_t *)>(
                         p)(a[0].c_str(), a[1].c_str(), size, a[3].c_str(), out.data(), &count));
    std::printf("count = %d\ntext = '%s'\n", count, out.data());
  } else if (name == "CopiaFichero" && need(2)) {
    result("CopiaFichero", reinterpret_cast<int32_t (*)(const char *, const char *)>(p)(a[0].c_str(), a[1].c_str()));
  } else if (name == "InsertaEnLista" && need(2)) {
    char app_name[8] = {};
    std::snprintf(app_name, sizeof app_name, "%.4s", a[0].c_str());
    int32_t sw = 0, app = 0;
    result("InsertaEnLista", reinterpret_cast<int32_t (*)(char *, const char *, int32_t *, int32_t *)>(p)(
                                 app_name, a[1].c_str(), &sw, &app));
    std::printf("switch = %d\napplication = %d\n", sw, app);
  } else if (name == "BorraDeLista" && need(2)) {
    result("BorraDeLista", reinterpret_cast<int32_t (*)(int32_t, int32_t)>(p)(num(a[0]), num(a[1])));
  } else if ((name == "IndiceUsuario" || name == "UsuariosActivos") && need(0)) {
    result(name.c_str(), reinterpret_cast<int (*)()>(p)());
  } else if ((name == "UserPid" || name == "UserVerbose") && need(1)) {
    result(name.c_str(), reinterpret_cast<int (*)(int)>(p)(num(a[0])));
  } else if (name == "SignOnTime" && need(1)) {
    std::printf("SignOnTime = '%s'\n", reinterpret_cast<const char *(*)(int)>(p)(num(a[0])));
  } else if (name == "ChangeVerbose" && need(2)) {
    reinterpret_cast<void (*)(int, int)>(p)(num(a[0]), num(a[1]));
    std::printf("ChangeVerbose done\n");
  } else {
    std::fprintf(stderr, "bankcall: %s: unknown export or wrong number of arguments\n", name.c_str());
    return 1;
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "bankcall")) return 0;
  if (argc < 3) return veq_usageFail(kUsage, 1);
  g_mod = osd_lib_load(argv[1]);
  if (!g_mod) {
    std::fprintf(stderr, "bankcall: cannot load the module %s\n", argv[1]);
    return 2;
  }
  int rc = 0;
  for (int i = 2; i < argc && rc == 0;) {
    const std::string name = argv[i++];
    std::vector<std::string> args;
    while (i < argc && std::strcmp(argv[i], "+") != 0) args.push_back(argv[i++]);
    if (i < argc) ++i;  // the "+"
    rc = call(name, args);
  }
  if (rc == 1) veq_usageFail(kUsage, 1);
  osd_lib_free(g_mod);
  return rc;
}
