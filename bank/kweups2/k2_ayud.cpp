// Help texts, help lists and the currency list: TextoAyuda (a help text
// spread over numbered items), MoverListaAyuda (a help list of fifty lines
// rotated by one line) and divisa (the host's currency records as the text
// of a selection list).
#include <cstdlib>
#include <new>

#include "k2_int.h"
#include "upf_int.h"

namespace kw2 {
namespace {

constexpr int kListLines = 50;
constexpr std::size_t kRecord = 29;

std::string ayudText(int i) {
  const char *s = upf_get_string(i);
  return s ? s : "";
}

}  // namespace

int16_t TextoAyuda(int argc, char **, int, char **) {
  // Off until the next MoverListaAyuda: its reads of a list's missing lines
  // are not failures worth a log line.
  upf_messages = 0;
  if (argc != 5) return 100;
  const std::string help = ayudText(2), buffer = ayudText(3), prefix = ayudText(4);
  upf_log(5, "TextoAyuda: %s Entrada ==>%s\n", prefix.c_str(), help.c_str());
  const std::vector<std::string> lines = split_lines(help);
  if (lines.empty()) {
    upf_pack_buffer(buffer.c_str(), (prefix + "1").c_str(), "");
    return 0;
  }
  for (std::size_t n = 0; n < lines.size(); ++n) {
    upf_log(5, "TextoAyuda: %s Linea-%d ==>%s\n", prefix.c_str(), static_cast<int>(n + 1), lines[n].c_str());
    upf_pack_buffer(buffer.c_str(), veq::upf::format("%s%d", prefix.c_str(), static_cast<int>(n + 1)).c_str(),
                    lines[n].c_str());
  }
  return 0;
}

int16_t MoverListaAyuda(int argc, char **, int, char **) {
  upf_log(4, "------ MoverListaAyuda -----\n");
  if (argc < 5) {
    upf_log(1, "MoverListaAyuda: falta el buffer de resultado\n");
    return 10;
  }
  const long orden = std::strtol(ayudText(2).c_str(), nullptr, 10);
  upf_log(4, " Orden = %ld\n", orden);
  const char *list = upf_get_buffer(3);
  const std::string target = ayudText(4);
  std::string l[kListLines + 1], clave[kListLines + 1];
  for (int n = 1; n <= kListLines; ++n) {
    upf_unpack_item(list, veq::upf::format("l%d", n).c_str(), l[n]);
    upf_unpack_item(list, veq::upf::format("clave%d", n).c_str(), clave[n]);
  }
  const auto move = [&](int to, int from) {
    upf_log(4, " Contenido = %s => %s\n", l[from].c_str(), veq::upf::format("l%d", to).c_str());
    upf_pack_buffer(target.c_str(), veq::upf::format("l%d", to).c_str(), l[from].c_str());
    upf_pack_buffer(target.c_str(), veq::upf::format("clave%d", to).c_str(), clave[from].c_str());
  };
  if (orden == 1) {
    for (int n = 1; n < kListLines; ++n) move(n, n + 1);
    move(kListLines, 1);
  } else {
    for (int n = 1; n < kListLines; ++n) move(n + 1, n);
    move(1, kListLines);
  }
  upf_messages = 1;
  return 0;
}

std::string currency_list(const std::string &records, std::size_t &rest) {
  std::string out;
  out.reserve(records.size() / kRecord * 70);
  std::size_t at = 0;
  for (; at + kRecord <= records.size(); at += kRecord) {
    out.append(records, at, 7);
    out += "      ";
    const std::string name = records.substr(at + 7, 18);
    for (std::size_t p = 0; p < name.size(); ++p)
      out += name[p] == '.' && (p + 1 == name.size() || name[p + 1] != '.') ? ' ' : name[p];
    for (int f = 0; f < 4; ++f) {
      out += "     ";
      out += records[at + 25 + f] == '1' ? '*' : ' ';
      if (f < 3) out += "     ";
      upf_log(4, "------ La cadena hasta ahora vale -----\n%s\n", out.c_str());
    }
  }
  rest = records.size() - at;
  return out;
}

int16_t divisa(int argc, char **argv, int, char **) {
  upf_log(4, UPF_T("------ Entro en función %s -----\n"), argc > 1 && argv ? argv[1] : "divisa");
  if (argc != 3) {
    upf_log(1, "%s", UPF_T("UPS divisa: error en parámetros\n"));
    return 10;
  }
  const std::string records = ayudText(2);
  upf_log(4, "------ Divisa necesita %d de memoria -----\n", static_cast<int>(records.size() * 5 / 2));
  std::string list;
  std::size_t rest = 0;
  try {
    list = currency_list(records, rest);
  } catch (const std::bad_alloc &) {
    return 101;
  }
  if (rest) upf_log(1, "UPS divisa: registro incompleto de %d caracteres al final, no se lista\n", static_cast<int>(rest));
  upf_pack_buffer("retd", "LIST", list.c_str());
  return 0;
}

}  // namespace kw2
