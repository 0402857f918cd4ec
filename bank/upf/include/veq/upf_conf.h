// Sectioned configuration files, read by the servers that keep messages
// and settings in sections of a small text file:
//
//   lines before the first header are not read
//   %%MENSAJES                    header: "%%" and the name, exactly
//   MENSAJE_01 = Operación anulada
//   ** comment                    an empty line, "%%..." or "**..." ends
//                                 the section; a line without '=' is
//                                 skipped
//
// Lines are read up to 149 characters (a longer line comes as several);
// the line end (LF or CR-LF) is removed and a NUL byte ends a line. An
// entry's name is the text before '=' without trailing blanks and tabs;
// its value begins after '=' and the blanks and tabs behind it and runs to
// the end of the line, trailing blanks included. An entry answers a key
// when its name equals the key's first characters (as many as the name
// has): MENSAJE_1 answers MENSAJE_10 when it stands first. An entry with
// an empty name answers no key.
//
// One section is open at a time per process.
//
// The update mode (1) also writes a work file beside the file: its path
// followed by the process id in decimal, made 0600 and never reached
// through a symbolic link. openconf copies the lines up to and including
// the section's header to it, closeconf the lines from the section on
// without those beginning with '?'. Lines are copied whole, as the file
// holds them (a line longer than 149 characters stays one line, a NUL
// byte stays in it); the file's last line gets a line end. The file
// itself is only read.
#pragma once

extern "C" {

// The answer of readconf: status 0 and the value (valid until the next
// read or closeconf), or -1 and null.
struct upf_confval {
  int status;
  const char *value;
};

// Opens the file in mode 0 (reading) or 1 (updating: with the work file)
// and finds the section's header: 0 found (the section is open); -2 no
// such section (the file is closed again, the work file removed); -3 the
// file cannot be opened, the work file cannot be made or written, or
// another mode is asked for.
int openconf(const char *path, const char *section, int mode);
// The first entry of the open section that answers the key, read from the
// section's first line on every call.
upf_confval readconf(const char *key);
// readconf's value, or the default (which may be null) when the section
// has no entry for the key or none is open.
const char *getconf(const char *key, const char *fallback);
// Closes the open file: 0, or the code of closing it (-1 when none is
// open). In mode 1 the work file is completed first; when it cannot be
// written it is removed and the answer is -5.
int closeconf(void);
// openconf (mode 0) with the framework's log lines: 0; 300 the file cannot
// be opened; 301 no such section, or any other failure.
int find_key(const char *path, const char *section);

}  // extern "C"
