// veqres internals: the option scanner, the message boxes, the requests to
// the ambassador and the start-up script work.
#pragma once

#include <string>

// Removes the argument "-<name>" from the vector; 1 when it was there.
int wcu_gopt(int &argc, char **argv, const char *name);
// The first remaining argument that starts with '-', or null.
const char *wcu_fopt(int argc, char **argv);

// Message boxes. Until the dialog controls exist a message box is its title
// and text written to standard output.
void res_msgbox(const char *title, const std::string &text);
// The error box: titled with the program's name as started (else "VEQ").
void res_perror(const std::string &text);
// The error box "<program>: VEQ error code <code> (<why>)"; returns code.
int res_veqerror(int code, const std::string &why);
// The program's name as started (argv[0]).
const char *res_progname(void);
void res_setprogname(const char *name);

// The window: a hidden ("minimised") window of class "VeqReset". 0 or 1.
int res_win(void);
void res_winEnd(void);

// Requests to the ambassador. Each answers 0 or the code the program ends
// with (its error has been shown). res_tam_load takes the server name.
int res_tam_reload(bool noBoxes);
int res_tam_load(bool noBoxes, const char *server);
int res_tam_advertise(bool noBoxes);
int res_tam_logon(bool noBoxes);
int res_tam_logoff(bool noBoxes);
int res_tam_mem(bool noBoxes);
int res_tam_status(bool noBoxes);
int res_tam_kill(bool noBoxes);

// The start-up script (res_startupFile): install enters the ambassador's
// start block, delete turns its lines into comments, start does nothing.
// 0, or the code the program ends with (its error has been shown).
int res_tam_install(void);
int res_tam_delete(void);
int res_tam_start(void);
std::string res_startupFile(void);

// The directory the ambassador writes its status file into, ending in '/'.
std::string res_statusDir(void);
