// The creators' list menus: a list of names in a window dialogue of the
// runtime, the object names of one kind in an object file, the object
// files of the search path.
#pragma once

#include <string>

// Shows each run of printable characters of list as a menu line and waits:
// 0 with the chosen name (trailing blanks dropped), 3 when left without a
// choice (3/24, or 8/15: at once in quit mode 0, after "WRN01QUIT" is
// answered yes in quit mode 1), 4 and above the runtime's code. The ending
// key into *keyType and *keyValue (either may be null).
int wcu_menu(const std::string &list, std::string &chosen, int *keyType, int *keyValue, int dialNo, int quitMode);
// The menu of the object names of kind letter in file: 3 with no name and
// no key when there are none (or the file is refused with 20), another
// failure of the object-file layer as it is.
int wcu_obj_menu(const char *file, int letter, std::string &chosen, int *keyType, int *keyValue, int dialNo,
                 int quitMode);
// The menu of the object files (directories) below the directories of the
// object-file search path; 3 when there are none.
int wcu_fil_menu(std::string &chosen, int *keyType, int *keyValue, int dialNo, int quitMode);
