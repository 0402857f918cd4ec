// Leer_msg: one message of a message file, a sectioned configuration file
// whose section MENSAJES holds the entries MENSAJE_<nn>. Every call opens,
// reads and closes the file.
#include <cstdlib>

#include "k2_int.h"
#include "upf_int.h"
#include "veq/upf_conf.h"

namespace kw2 {

int16_t Leer_msg(int argc, char **, int, char **) {
  if (argc != 3) {
    upf_log(1, "Leer Mensaje: Falta el buffer Constan\n");
    return 10;
  }
  const char *buffer = upf_get_buffer(2);
  std::string path, start;
  if (upf_unpack_item(buffer, "PATH_MENSAJES", path) != 0 || path.empty()) {
    upf_log(1, "Leer Mensaje: Falta la variable PATH_MENSAJES\n");
    return 10;
  }
  if (upf_unpack_item(buffer, "Start", start) != 0 || start.empty()) {
    upf_log(1, "Leer Mensaje: Falta la variable Start\n");
    return 10;
  }
  const int rc = find_key(path.c_str(), "MENSAJES");
  if (rc != 0) {
    upf_log(1, "read_mess: Error in the config. file = %d\n", rc);
    return static_cast<int16_t>(rc);
  }
  const std::string key = veq::upf::format("MENSAJE_%02ld", std::strtol(start.c_str(), nullptr, 10));
  const char *text = getconf(key.c_str(), nullptr);
  if (!text) {
    closeconf();
    return 301;
  }
  upf_log(5, "read_mess: Message :%s\n", text);
  const int packed = upf_pack_buffer("constan", "MENSAJE", text);
  closeconf();
  return static_cast<int16_t>(packed == 0 ? 0 : packed);
}

}  // namespace kw2
