// The text and buffer services of KWEUPS: limpia_buffer (empty items),
// salva_en_dup (copy the lower-case items of a buffer), itemlist (an
// element of a list text), mayus (upper case), ayuda_sql (the rows of a
// help list as numbered items), desatrib (a send buffer taken apart into
// its fields), maquilla_importe (display form of an amount) and
// borra_fichero (delete the files a name matches).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "kw_int.h"
#include "upf_int.h"
#include "veq/upf_svc.h"

namespace kwe {
namespace {

std::string kwText(int i) {
  const char *s = upf_get_string(i);
  return s ? s : "";
}

std::vector<std::string> splitAt(const std::string &s, char sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(sep, from);
    out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

// '*' and '?' of a file name, letters compared without regard to case
// (the last '*' seen is retried one character further on a mismatch).
bool matches(const char *pat, const char *name) {
  const auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  const char *star = nullptr, *resume = nullptr;
  while (*name) {
    if (*pat == '*') {
      star = pat++;
      resume = name;
    } else if (*pat && (*pat == '?' || same(*pat, *name))) {
      ++pat;
      ++name;
    } else if (star) {
      pat = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pat == '*') ++pat;
  return !*pat;
}

// The escapes of a send buffer's values: '^' and a letter (or the byte
// of the host's code) stand for '/', '&' and '-'.
int escape(unsigned char c) {
  switch (c) {
    case 'O': case 0xBE: return '/';
    case '[': case 0xBC: return '&';
    case 'm': case 0xBB: return '-';
    default: return 0;
  }
}

}  // namespace

int16_t limpia_buffer(int argc, char **, int, char **) {
  upf_log(4, "--- Entro en funcion Limpia buffer ---\n");
  if (argc != 4) {
    upf_log(1, "Limpia buffer Error de Parametros\n");
    return 10;
  }
  const std::string buffer = kwText(2), list = kwText(3);
  upf_log(4, "Limpia buffer Lista = %s\n", list.c_str());
  upf_log(4, "Limpia buffer Buffer = %s\n", buffer.c_str());
  int n = 0;
  for (const std::string &name : splitAt(list, ',')) {
    if (name.empty()) continue;
    upf_log(4, "Registro [%d]= %s\n", n++, name.c_str());
    upf_pack_buffer(buffer.c_str(), name.c_str(), "");
  }
  return 0;
}

int16_t salva_en_dup(int argc, char **, int, char **) {
  upf_log(4, "%s", UPF_T("--- Entro en función salva_en_dup ---\n"));
  if (argc != 4) {
    upf_log(1, "%s", UPF_T("salva_en_dup: error de parámetros\n"));
    return 10;
  }
  const std::string target = kwText(2);
  upf_log(4, "salva_en_dup: buffer destino = %s\n", target.c_str());
  std::vector<std::pair<std::string, std::string>> items;
  if (upf_unpack_list(upf_get_buffer(3), items) != 0) return 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto &[name, value] = items[i];
    if (name.size() + 1 + value.size() >= 40000) {
      upf_log(1, "salva_en_dup: Uno de los campos tiene mayor longitud de la permitida\n");
      return 10;
    }
    upf_log(4, "salva_en_dup: lista(%d,0) = %c\n", static_cast<int>(i), name.empty() ? ' ' : name[0]);
    if (name.empty() || name[0] < 'a' || name[0] > 'z') continue;
    upf_log(4, "salva_en_dup: campo %s = %s\n", name.c_str(), value.c_str());
    upf_pack_buffer(target.c_str(), name.c_str(), value.c_str());
  }
  return 0;
}

int16_t itemlist(int argc, char **, int, char **) {
  if (argc != 5) {
    upf_log(1, "%s", UPF_T("itemlist: Nº de parámetros incorrecto\n"));
    return 3;
  }
  const std::string list = kwText(2), search = kwText(3);
  const long n = std::strtol(kwText(4).c_str(), nullptr, 10);
  std::size_t at = list.find(search);
  if (at == std::string::npos) return 2;
  for (long i = 1; i < n; ++i) {
    const std::size_t comma = list.find(',', at);
    // An element that would begin at the end of the text does not exist.
    if (comma == std::string::npos || comma + 1 >= list.size()) return 2;
    at = comma + 1;
  }
  const std::size_t end = std::min(list.find_first_of("<,", at), list.size());
  upf_pack_buffer("retd", "item", list.substr(at, std::min<std::size_t>(end - at, 199)).c_str());
  return 0;
}

int16_t mayus(int argc, char **, int, char **) {
  if (argc != 5) return 2;
  std::string copy = kwText(2);
  upf_mayus(copy.data());
  upf_pack_buffer(kwText(3).c_str(), kwText(4).c_str(), copy.c_str());
  return 0;
}

int16_t ayuda_sql(int argc, char **, int, char **) {
  const char *tag = "ayuda_sql: ";
  upf_log(4, UPF_T("Entro en función %s\n"), tag);
  if (argc != 3) {
    upf_log(1, UPF_T("%s Número de Parámetros de Entrada Erróneo\n"), tag);
    return 10;
  }
  std::string campos;
  int k = 0;
  for (const std::string &line : splitAt(kwText(2), '\n')) {
    if (line.empty()) continue;
    ++k;
    std::vector<std::string> pieces = splitAt(line, '!');
    pieces.resize(std::max<std::size_t>(pieces.size(), 3));
    const int numbers[3] = {2 * k - 1, k, 2 * k};
    for (int p = 0; p < 3; ++p) {
      const std::string item = veq::upf::format(p == 1 ? "d%03d" : "c%03d", numbers[p]);
      // A reply too small for the rows is a lack of memory too.
      if (upf_pack_buffer("retd", item.c_str(), pieces[p].c_str()) != 0) {
        upf_log(1, UPF_T("%s Error de Asignación de Memoria\n"), tag);
        return 101;
      }
      if (p != 1 && pieces[p] != "----") campos += veq::upf::format("x%03d,", numbers[p]);
    }
  }
  if (upf_pack_buffer("retd", "lista_campos", campos.c_str()) != 0) {
    upf_log(1, UPF_T("%s Error de Asignación de Memoria\n"), tag);
    return 101;
  }
  return 0;
}

int desatrib_texto(const std::string &s, const char *buffer) {
  auto fail = [](const std::string &msg) {
    upf_pack_buffer("retd", "mensaje", msg.c_str());
    upf_log(1, "%s: %s\n", "desatrib", msg.c_str());
    return 4;
  };
  std::string name;
  int entry = 0;
  if (compbuf_propiedad(0, name, entry) < 0) return fail("No se ha llamado a kwe_ini");
  if (s.size() < 2 || s[0] != '^') return fail("La cadena no empieza con delimitador");
  std::size_t i = 1;
  for (;;) {
    // At i a delimiter code (a '^' at the very end has code 0).
    const unsigned char code = i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
    upf_log(5, "%s:Delimitador %0x\n", "desatrib", code);
    if (compbuf_propiedad(code, name, entry) != 1)
      return fail(veq::upf::format("Delimitador %0x no encontrado en tabla", code));
    upf_log(5, UPF_T("%s:Nº entrada: %d\n"), "desatrib", entry);
    std::string value;
    bool more = false;
    for (++i; i < s.size();) {
      if (s[i] != '^') {
        value += s[i++];
        continue;
      }
      const int e = i + 1 < s.size() ? escape(static_cast<unsigned char>(s[i + 1])) : 0;
      if (e) {
        value += static_cast<char>(e);
        i += 2;
        continue;
      }
      more = true;  // the next delimiter
      ++i;
      break;
    }
    if (value.size() > 119) value.resize(119);
    upf_pack_buffer(buffer, name.c_str(), value.c_str());
    if (!more) return 0;
  }
}

int16_t desatrib(int argc, char **, int, char **) {
  if (argc != 3 && argc != 4) {
    upf_pack_buffer("retd", "mensaje", UPF_T("Parámetros erróneos"));
    upf_log(1, "%s: %s\n", "desatrib", UPF_T("Parámetros erróneos"));
    return 4;
  }
  const std::string buffer = argc == 4 ? kwText(3) : "retd";
  return static_cast<int16_t>(desatrib_texto(kwText(2), buffer.c_str()));
}

std::string maquilla(const std::string &amount) {
  std::string s = amount;
  for (char &c : s)
    if (c == '.') c = ',';
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  const std::size_t comma = s.size() > 1 ? s.find_last_of(',') : std::string::npos;
  const std::size_t sep = comma != std::string::npos && comma >= 1 ? comma : s.size();
  std::string out;
  for (std::size_t p = 0; p < s.size(); ++p) {
    if (p > 0 && p < sep && (sep - p) % 3 == 0 && s[p - 1] >= '0' && s[p - 1] <= '9') out += '.';
    out += s[p];
  }
  return out;
}

int16_t maquilla_importe(int argc, char **, int, char **) {
  if (argc != 3) {
    upf_log(1, "%s", UPF_T("MaquillaImporte: se requiere 1 parámetro\n"));
    return 2;
  }
  return static_cast<int16_t>(upf_pack_buffer("retd", "imp", maquilla(kwText(2)).c_str()));
}

int16_t borra_fichero(int argc, char **, int, char **) {
  upf_log(2, "------ Entro en Borrar un fichero -------\n");
  if (argc != 4) {
    upf_log(1, "%s Faltan Parametros\n", "borrar_fichero: ");
    return 10;
  }
  const std::string given = kwText(2) + kwText(3);
  const std::size_t cut = given.find_last_of("\\/");
  const std::string pattern = cut == std::string::npos ? given : given.substr(cut + 1);
  const std::string dirPart = cut == std::string::npos ? "." : given.substr(0, cut + 1);
  const std::string dir = veq::upf::map_path(dirPart);
  if (pattern.empty()) return 100;
  std::unique_ptr<DIR, int (*)(DIR *)> d(opendir(dir.c_str()), closedir);
  if (!d) {
    upf_log(1, "borrar_fichero: no se puede leer el directorio '%s'\n", dirPart.c_str());
    return 100;
  }
  int deleted = 0, failed = 0;
  while (dirent *e = readdir(d.get())) {
    if (!matches(pattern.c_str(), e->d_name)) continue;
    const std::string path = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + e->d_name;
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;  // never a directory
    if (::unlink(path.c_str()) == 0) ++deleted;
    else ++failed;
  }
  upf_log(2, "borrar_fichero: '%s': %d borrados, %d fallidos\n", given.c_str(), deleted, failed);
  return deleted > 0 && failed == 0 ? 0 : 100;
}

}  // namespace kwe
