// basrun: evaluates VEQ-Basic expressions from the command line.
//
//   basrun [-ba1 N] [-ba2 N] [name=value ...] expression ... [-]
//
// An argument whose part before its first '=' is an item name (letters,
// digits, '_', '.', '[', ']', behind an optional '#', '##', '!' or '$'; not
// starting with a digit) sets that item as a text: name in the default
// buffer "sect", #name in "local", ##name in the parameter buffer, !name in
// "curr", $NAME in the environment, buf.item in buffer buf (made when
// missing). Every other argument is an expression (write a comparison with
// blanks, "a = 1", or in parentheses); it is compiled and evaluated and its
// value printed on a line of its own, or "!error N" with the evaluator's
// error code, or "!compile N" when it does not compile. "-" reads further
// arguments from standard input, one per line. -ba1 and -ba2 set the
// customizing keys of the value stack's size and of the decimals kept.
// Exit code 0; 1 when an evaluation failed; 2 when an expression did not
// compile or the set-up failed.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "bas_cexp.h"
#include "bas_env.h"
#include "veq/bas_var.h"
#include "veq/bind_tbid.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: basrun [-ba1 N] [-ba2 N] [name=value ...] expression ... [-]\n");
  return 2;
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

struct Run {
  BasEnv env;
  int status = 0;

  void preset(const std::string &name, const std::string &value) {
    const size_t dot = name.find('.');
    if (name[0] != '#' && name[0] != '!' && name[0] != '$' && dot != std::string::npos &&
        tlv_gbid(name.substr(0, dot).c_str(), 0, 0) == nullptr)
      tlv_openUsr(name.substr(0, dot).c_str(), 0, 1024);
    if (bassputText(name.c_str(), env.local, env.sect, env.dial, value.c_str()) == 0) {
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
      if (status == 0) status = 1;
      return;
    }
    const BAS_VALUE *v = env.state.result;
    std::fwrite(v->text, 1, v->length, stdout);
    std::fputc('\n', stdout);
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
    } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "-help") == 0) {
      return usage();
    } else {
      break;
    }
  }
  if (i >= argc) return usage();
  Run run;
  if (!run.env.open(ba1, ba2)) {
    std::fprintf(stderr, "basrun: cannot set up the runtime\n");
    return 2;
  }
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "-") == 0) {
      std::string line;
      while (std::getline(std::cin, line)) run.argument(line);
    } else {
      run.argument(argv[i]);
    }
  }
  std::fflush(stdout);
  run.env.close();
  return run.status;
}
