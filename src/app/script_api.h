#pragma once
// The functions a script of kestrel's own calls (script_run.h): send, key, expect, sleep, log,
// exit and the tables screen, transfer and line, put into the script's global environment.

struct lua_State;

namespace kestrel {

// Puts the functions into `L`'s globals; os.exit becomes the script's exit.
void open_script_api(lua_State* L);

}  // namespace kestrel
