// upf_getopt: the option parser of the bank servers. Options are single
// letters after '-'; a letter followed by ':' in the option string takes a
// parameter, attached (-vvv: "vv") or as the next argument when that does
// not begin with '-'.
#include <cstring>

#include "veq/upf.h"

char *upf_optarg = nullptr;
int upf_optind = 1;

extern "C" int upf_getopt(int argc, char **argv, const char *options) {
  upf_optarg = nullptr;
  if (!argv || !options || upf_optind < 1 || upf_optind >= argc) return -1;
  char *arg = argv[upf_optind];
  if (!arg || arg[0] != '-') return -1;
  const char letter = arg[1];
  const char *spec = letter && letter != ':' ? std::strchr(options, letter) : nullptr;
  if (!spec) {
    ++upf_optind;
    return '?';
  }
  if (spec[1] == ':') {
    if (arg[2]) {
      upf_optarg = arg + 2;
      ++upf_optind;
      return letter;
    }
    if (upf_optind + 1 < argc && argv[upf_optind + 1] && argv[upf_optind + 1][0] != '-') {
      upf_optarg = argv[upf_optind + 1];
      upf_optind += 2;
      return letter;
    }
    ++upf_optind;  // a parameter is missing: the option is skipped
    return '?';
  }
  ++upf_optind;
  return arg[2] ? '?' : letter;
}
