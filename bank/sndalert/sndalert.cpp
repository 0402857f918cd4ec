// SNDALERT: puts one alert into the queue of one workstation of a mailbox
// server, for scripts and batch jobs; a workstation the mailbox does not
// know yet is pre-registered first.
//   SNDALERT <mailbox server> <workstation> <type> <text>   ('@' = line feed)
// Exit codes: 0 queued; 10 a wrong command line or a failure; 11 an
// argument too long or refused by the server as a parameter error.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/upf.h"
#include "veq/upx.h"
#include "veq/usage.h"

namespace {

const char *const kManual[] = {
    "usage: SNDALERT <mailbox server> <workstation> <type> <text>",
    "    puts one alert into the queue of a workstation of the mailbox server",
    "    ('@' in the text stands for a line feed); a workstation the mailbox",
    "    does not know is pre-registered first",
    "    exit codes: 0 queued; 10 a wrong command line or a failure; 11 an",
    "    argument too long or refused by the server as a parameter error",
    nullptr,
};

// The usage text of a wrong command line.
const char *const kUso = "Uso: SNDALERT <NombreMailsrv> <Puesto> <Tipo> <Texto>\n";

const char *ident(int n) {
  const char *t = veq_ident(n);
  return t ? t : "";
}

// The text of a result and the exit code it gives.
int informa(int rc) {
  struct Fila {
    int rc;
    const char *texto;
    int salida;
  };
  static const Fila filas[] = {
      {-4, "Error fatal de llamada\n", 10},
      {-3, "UPS terminada\n", 10},
      {-2, UPF_T("Error de comunicación con la UPS\n"), 10},
      {-1, UPF_T("No se encontró la UPS\n"), 10},
      {0, "La llamada se ha realizado satisfactoriamente\n", 0},
      {1, UPF_T("Función errónea\n"), 10},
      {2, UPF_T("Error de parámetros\n"), 11},
      {3, "No se pudo dar de alta el puesto\n", 10},
      {4, "Memoria insuficiente\n", 10},
  };
  for (const Fila &f : filas)
    if (f.rc == rc) {
      std::fputs(f.texto, stdout);
      return f.salida;
    }
  std::fputs("Error desconocido\n", stdout);
  return 10;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kManual, "SNDALERT")) return 0;
  const std::time_t now = std::time(nullptr);
  char fecha[64] = "";
  ctime_r(&now, fecha);
  fecha[std::strcspn(fecha, "\n")] = '\0';
  std::printf("========================\n%s\n========================\n", fecha);
  std::fputs(UPF_T("SNDALERT - Envío de mensajes por el buzón de VEQ\n"), stdout);
  std::printf(UPF_T("Preparado para versión VEQ: %s "), ident(2));
  std::printf("%s %s %s %s\n\n", ident(3), ident(4), ident(5), ident(6));
  if (argc != 5) {
    std::fputs(kUso, stdout);
    return 10;
  }
  const std::string ups = argv[1], puesto = argv[2], tipo = argv[3], original = argv[4];
  if (ups.size() > 30 || puesto.size() > 10 || tipo.size() > 30 || original.size() > 255) {
    std::fputs(UPF_T("Longitud excesiva de parámetros\n"), stdout);
    return 11;
  }
  std::printf("              Nombre UPS:'%s'\n", ups.c_str());
  std::printf(UPF_T("Puesto lógico de destino:'%s'\n"), puesto.c_str());
  std::printf("          Tipo de alerta:'%s'\n", tipo.c_str());
  std::printf("         Texto de alerta:'%s'\n", original.c_str());
  std::string texto = original;
  for (char &c : texto)
    if (c == '@') c = '\n';
  std::fflush(stdout);
  comOpenDll();
  int rc = upx_call(ups.c_str(), "put", puesto.c_str(), tipo.c_str(), texto.c_str(), nullptr);
  std::printf("Retorno=%d\n", rc);
  if (rc == 3) {
    std::printf(UPF_T("El puesto '%s' no está dado de alta. Realizando prealta...\n"), puesto.c_str());
    rc = upx_call(ups.c_str(), "alta", puesto.c_str(), "0", nullptr);
    if (rc == 0) {
      std::printf("Prealta efectuada. Reintentando...\n");
      rc = upx_call(ups.c_str(), "put", puesto.c_str(), tipo.c_str(), texto.c_str(), nullptr);
      std::printf("Retorno=%d\n", rc);
    }
  }
  const int salida = informa(rc);
  std::fflush(stdout);
  upx_close(ups.c_str());
  return salida;
}
