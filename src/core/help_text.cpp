/*
 * Holds the help screen as one string with two starting points: the whole text begins with
 * terminal controls and a title block, while help_key_list points at the key table inside the same
 * array, so both show one list.
 */
#include "core/texts.h"

#include <cstring>

namespace kestrel {

// ESC Y takes a row and a column, each plus 20h: 21h 36h is row 1, column 22. The E after \x1B
// needs its own literal, or it would be read as another hex digit.
const char kHelpText[] =
    "\x1B"
    "E"
    "\x1B"
    "v"
    "\x1B"
    "x?"
    "\x1B"
    "Y"
    "\x20\x2A"
    "VT52/Z19/TEK4010 Emulator with Three File Transfer Protocols"
    "\x1B"
    "Y"
    "\x21\x36"
    "kestrel terminal program for Linux"
    "\x1B"
    "Y"
    "\x22\x2A"
    "running on a Z-100 and Z-200 machine layer of its own"
    "\r\n\n"
    "Z-100 Keys\t\t\tINSTRUCTIONS\t\t\tZ-200 Keys\r\n"
    "        F0\tSetup DEFINEable Keys - F1 through F5 (or F8)\tALT     F10\r\n"
    "Shifted F0\tExits Emulator to MS-DOS\t\t\tCTRL    F10\r\n"
    "Shifted F1\tSaves Defined Keys\t\t\t\tShifted F1\r\n"
    "Shifted F2\tModifies CTRL Code Substitute Table\t\tShifted F2\r\n"
    "Shifted F3\tSends File to XON/XOFF computer\t\t\tShifted F3\r\n"
    "Shifted F4\tReceives File from XON/XOFF computer\t\tShifted F4\r\n"
    "Shifted F5\tSends File to computer sending PROMPT\t\tShifted F5\r\n"
    "Shifted F7\tStarts recording all screen text\t\tShifted F7\r\n"
    "Shifted F8\tSaves recorded text in a file\t\t\tShifted F8\r\n"
    "        F9\tExits 4010 mode\t\t\t\t\t        F9\r\n"
    "Shifted F9\tEnters 4010 mode\t\t\t\tShifted F9\r\n"
    "        F10\tClears Printer Copy mode\t\t\t        F10\r\n"
    "Shifted F10\tSets Printer Copy mode\t\t\t\tShifted F10\r\n"
    "        F11\tSpecial Function Menu\t\t\t\tALT     F1\r\n"
    "Shifted F11\tCommunications and Options Setup\t\tCTRL    F1\r\n"
    "Shifted BREAK\tFor a Break Signal\t\t\tShifted ALT SCROLL\r\n"
    "        ICHR key followed by CTRL C or Z sends CTRL C or Z\tINS\r\n"
    "HOME key clears status line   -    HELP (ALT ?) key prints this message\r\n";

const char* help_key_list() {
    // The table is found by its heading; if that is reworded here or above, strstr gives null.
    return std::strstr(kHelpText, "Z-100 Keys");
}

}  // namespace kestrel
