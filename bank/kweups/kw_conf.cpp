// lee_config, lee_cfg and leeIni: the section reader of the private
// configuration files and the office profile's reader offered to the
// dialogues, each into a result buffer: "constan", or one the dialogue
// names. No table of wanted variables is passed, so 105 never occurs.
#include "kw_int.h"
#include "veq/upf_svc.h"

namespace kwe {
namespace {

int16_t wrongCount(const char *tag) {
  upf_log(1, UPF_T("%s:Número incorrecto de parámetros\n"), tag);
  return 4;
}

std::string confText(int index) {
  const char *s = upf_get_string(index);
  return s ? s : "";
}

}  // namespace

int16_t lee_config(int argc, char **, int, char **) {
  if (argc != 4) return wrongCount("lee_config");
  return static_cast<int16_t>(
      ::lee_cfg(confText(2).c_str(), confText(3).c_str(), nullptr, "constan", upf_cfg_de::kweups));
}

int16_t lee_cfg(int argc, char **, int, char **) {
  if (argc != 5) return wrongCount("lee_config");
  return static_cast<int16_t>(
      ::lee_cfg(confText(2).c_str(), confText(3).c_str(), nullptr, confText(4).c_str(), upf_cfg_de::kweups));
}

int16_t leeIni(int argc, char **, int, char **) {
  if (argc != 5) return wrongCount("leeIni");
  return static_cast<int16_t>(lee_ini(confText(2).c_str(), confText(3).c_str(), confText(4).c_str()));
}

}  // namespace kwe
