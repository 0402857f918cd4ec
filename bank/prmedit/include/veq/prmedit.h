// PRMEDIT (libprmedit.so): the printer parameters of the branch's printed
// forms, kept per process in the form table and stored in the printer-
// parameter file. VEQ-Basic programs call these exports by name through
// the runtime's DLL call; the library stands on the template of the small
// bank libraries (veq/dllkit.h) with a registry of each process's own, so
// every process is user 1, with the log "<TMP>\PRMEDIT.LOG".
//
// Printer-parameter file: the three characters "PRM", then one form
// parameter block of 514 bytes per form (layout in pm_int.h), in table
// order; a last record shorter than 514 bytes is ignored.
#pragma once

#include <cstdint>

#include "veq/api.h"

extern "C" {

// Replaces the form table by the forms of a printer-parameter file. 0; 5
// cannot open; 6 not a printer-parameter file (table untouched); 7 read
// error (before the signature: table untouched; later: the forms read
// whole stay); 11 no memory.
VEQ_API int32_t LoadPRMEDITParams(const char *path);
// Writes the form table as a printer-parameter file; with backup not 0,
// copies the old file first to the first free name "<path up to its last
// dot>.000" to ".998". 0; 5 cannot open; 17 write error.
VEQ_API int32_t SavePRMEDITParams(const char *path, int32_t backup);
// Appends the forms of a PR50 configuration file (name=value lines). 0; 5
// cannot open; 6 no form, or a name or value over 80 characters; 7 read
// error; 11 no memory. The forms read before a failure stay.
VEQ_API int32_t LoadPR50Params(const char *path);
// Writes the PR50 configuration file of the form table for BOOKSRV. 0; 5.
VEQ_API int32_t SavePR50Params(const char *path);
// Writes the teller-printer parameter file that PRNSRV reads, for the
// printers whose flag is not 0 (TP50 the Olivetti PR50, TP18 the APP
// printer, TP32 the TEP printer) and with the KWE sections when `kwe` is not
// 0, and the warnings file of the values it had to replace (emptied first).
// *warnings := 1 when a warning was written, else 0 (untouched on failure).
// 0; 5 one of the files cannot be opened (the warnings file's message:
// "Warning file '...' could not be opened"); 13 the form table is empty (no
// file written). The changes flag stays as it was.
VEQ_API int32_t SavePRNSRVParams(const char *params_path, const char *warnings_path, int32_t *warnings, int32_t tp50,
                                 int32_t tp18, int32_t tp32, int32_t kwe);
// Empties the form table. 0.
VEQ_API int32_t DestroyPblocks(void);
// *changes := 1 when the table changed since the last load or save. 0.
VEQ_API int32_t HuboCambios(int32_t *changes);
// Copies the last diagnostic text (at most 255 characters) into out. 0.
VEQ_API int32_t Diagnostico(char *out);
}

// Form services. A form's fields travel through buffer files (veq/buffile.h):
// `refs` is the reference text of the caller's buffers, each name ended by
// '@'; afterwards it reads as the first buffer's name.
extern "C" {
// *found := 1 when a form of that name (exact) exists, else 0. 0.
VEQ_API int32_t BuscaForm(const char *name, int32_t *found);
// Writes every field of the form into the output buffer named by the first
// reference and saves it as a buffer file. 0; 50 no such form.
VEQ_API int32_t SelectForm(const char *name, char *refs);
// Appends a form made from the first buffer ("comment" and "nombre"
// required). 0; 51 the name exists; 11; the buffer files' codes.
VEQ_API int32_t InsertForm(const char *name, char *refs);
// Changes the form from the first buffer, whose "nombre" must be the same
// name. 0; 50 no such form or another name; the buffer files' codes.
VEQ_API int32_t UpdateForm(const char *name, char *refs);
// Takes the form out of the table. 0; 50 no such form.
VEQ_API int32_t DeleteForm(const char *name);
// Into list (room for 4,097 bytes): "<li> name" per form, in table order,
// but the form `leave_out` (none when null or empty); with comments not
// 0, each name padded to 15 characters and followed by its comment. At
// most 4,096 bytes of whole entries. 0; 50 and "<li> (There are no forms)"
// when no form is listed.
VEQ_API int32_t ListOfForms(char *list, int32_t comments, const char *leave_out);
}
