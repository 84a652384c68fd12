/*
 * Registers the functions that turn a script's calls into requests on its ScriptRun. A function
 * that waits checks its arguments, places one request and ends in wait_here(), which yields the
 * script's coroutine. The run resumes it when the wait is over, and the values it passes on become
 * the call's results. The screen functions, log, dtr and rts return at once without yielding. The
 * run is found through the Lua state's extra space, which has to be filled before a script calls
 * in.
 */
#include "app/script_api.h"

#include <lua5.4/lua.hpp>

#include <string>
#include <vector>

#include "app/script_keys.h"
#include "app/script_run.h"
#include "platform/serial_device.h"
#include "ui/screen_dump.h"

namespace kestrel {

namespace {

ScriptRun& run_of(lua_State* L) {
    // Lua copies the main thread's extra space into each new coroutine, so this finds the run from
    // a coroutine of the script's too.
    return **static_cast<ScriptRun**>(lua_getextraspace(L));
}

// A function that waits yields to the machine, which resumes the script when the wait is over;
// only the script's own coroutine can wait so.
int wait_here(lua_State* L, const char* what) {
    if (L != run_of(L).script_thread() || !lua_isyieldable(L))
        return luaL_error(L, "%s waits, which a coroutine of the script cannot do", what);
    // lua_yield does not come back here: with no continuation given, the values passed to
    // lua_resume are returned to the script as the results of the function that called this one.
    return lua_yield(L, 0);
}

uint64_t milliseconds_arg(lua_State* L, int at) {
    const lua_Integer ms = luaL_checkinteger(L, at);
    luaL_argcheck(L, ms >= 0, at, "a time that is not negative expected");
    // Scripts count in milliseconds, the machine's clock in microseconds: 1500 becomes 1500000.
    return static_cast<uint64_t>(ms) * 1000;
}

int script_send(lua_State* L) {
    size_t n;
    const char* text = luaL_checklstring(L, 1, &n);
    // The length goes along, so a text with zero bytes in it is typed whole.
    run_of(L).request_keys(std::string(text, n));
    return wait_here(L, "send");
}

int script_key(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const std::optional<std::string> codes = z100_key_codes(name);
    if (!codes) return luaL_argerror(L, 1, lua_pushfstring(L, "no key is named '%s'", name));
    run_of(L).request_keys(*codes);
    return wait_here(L, "key");
}

int script_expect(lua_State* L) {
    std::vector<std::string> texts;
    bool plain = false;
    if (lua_istable(L, 1)) {
        // Texts in a table are searched for literally, a single string is a Lua pattern.
        plain = true;
        const lua_Integer n = luaL_len(L, 1);
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_geti(L, 1, i);
            size_t len;
            const char* text = lua_tolstring(L, -1, &len);
            if (!text) return luaL_argerror(L, 1, "a list of texts expected");
            texts.emplace_back(text, len);
            // Each round drops the element it fetched, so a long list does not fill the Lua stack.
            lua_pop(L, 1);
        }
        luaL_argcheck(L, !texts.empty(), 1, "an empty list matches nothing");
    } else {
        size_t len;
        const char* pattern = luaL_checklstring(L, 1, &len);
        // A malformed pattern fails here, at the script's line, not while the line is read.
        lua_getglobal(L, "string");
        lua_getfield(L, -1, "find");
        lua_pushliteral(L, "");
        lua_pushvalue(L, 1);
        if (lua_pcall(L, 2, 0, 0) != LUA_OK) return luaL_error(L, "%s", lua_tostring(L, -1));
        // lua_pcall has taken find and its two arguments off the stack; only the string table is
        // left to drop.
        lua_pop(L, 1);
        texts.emplace_back(pattern, len);
    }
    // Without a value the run waits for the text with no time limit.
    std::optional<uint64_t> timeout;
    if (!lua_isnoneornil(L, 2)) timeout = milliseconds_arg(L, 2);
    run_of(L).request_expect(std::move(texts), plain, timeout);
    return wait_here(L, "expect");
}

int script_sleep(lua_State* L) {
    run_of(L).request_sleep(milliseconds_arg(L, 1));
    return wait_here(L, "sleep");
}

int script_log(lua_State* L) {
    size_t n;
    // Converts a value of any type, through its __tostring where it has one, so log(nil) works as
    // print does.
    const char* text = luaL_tolstring(L, 1, &n);
    run_of(L).say(std::string_view(text, n));
    return 0;
}

int script_exit(lua_State* L) {
    int status = 0;
    // As with Lua's own os.exit: true or nothing gives 0, false gives 1, a number is taken as it
    // is.
    if (lua_isboolean(L, 1))
        status = lua_toboolean(L, 1) ? 0 : 1;
    else if (!lua_isnoneornil(L, 1))
        status = static_cast<int>(luaL_checkinteger(L, 1));
    // Sets no wait of its own: resume() sees the status after the yield below and finishes the
    // run, so the script's next statement is not reached.
    run_of(L).request_exit(status);
    return wait_here(L, "exit");
}

int screen_row(lua_State* L) {
    const lua_Integer n = luaL_checkinteger(L, 1);
    // Scripts count rows from 1, the screen from 0: row 25 is read as index 24.
    luaL_argcheck(L, n >= 1 && n <= Screen::kRows, 1, "a row from 1 to 25 expected");
    const std::string text =
        screen_row_text(run_of(L).machine().console().screen(), static_cast<int>(n - 1));
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int screen_text(lua_State* L) {
    const Screen& screen = run_of(L).machine().console().screen();
    std::string text;
    for (int row = 0; row < Screen::kRows; ++row)
        text += screen_row_text(screen, row) + "\n";
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int screen_cursor(lua_State* L) {
    const Screen& screen = run_of(L).machine().console().screen();
    // Row first, then column, both counted from 1 like the argument of screen.row.
    lua_pushinteger(L, screen.cursor_row + 1);
    lua_pushinteger(L, screen.cursor_col + 1);
    return 2;
}

// The protocol argument at `at`, the run's protocol when absent.
Protocol transfer_protocol(lua_State* L, int at) {
    if (lua_isnoneornil(L, at)) return run_of(L).seams().protocol();
    const char* name = luaL_checkstring(L, at);
    const std::optional<Protocol> p = protocol_named(name);
    // luaL_argerror does not return, so the dereference below is reached only with a protocol
    // found.
    if (!p) luaL_argerror(L, at, lua_pushfstring(L, "no protocol is named '%s'", name));
    return *p;
}

// The literal is split because a hex escape takes all the hex digits after it: unsplit, the 1 and
// the C would join the 1B.
constexpr const char kShiftF3[] =
    "\x1B"
    "1C";
constexpr const char kShiftF4[] =
    "\x1B"
    "1D";

// The keys of a transfer's dialogue: its command key, the file's name (or names), no command
// for the host and, for text, no text that ends the file.
std::string dialogue_keys(const char* command, const std::string& names,
                          const ProtocolInfo& protocol) {
    // For A.TXT this gives the command, A.TXT and two returns, or three with a text protocol. The
    // run holds them back until the program is idle.
    std::string keys = command;
    keys += names;
    keys += "\r\r";
    if (protocol.text) keys += '\r';
    return keys;
}

int transfer_send(lua_State* L) {
    std::string names;
    if (lua_istable(L, 1)) {
        const lua_Integer n = luaL_len(L, 1);
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_geti(L, 1, i);
            const char* name = lua_tostring(L, -1);
            if (!name) return luaL_argerror(L, 1, "a list of file names expected");
            if (!names.empty()) names += ' ';
            names += name;
            lua_pop(L, 1);
        }
    } else {
        names = luaL_checkstring(L, 1);
    }
    // Catches an empty table as well as an empty string, since both leave names empty.
    luaL_argcheck(L, !names.empty(), 1, "a file name expected");
    const Protocol p = transfer_protocol(L, 2);
    const ProtocolInfo& protocol = protocol_info(p);
    // The names of a table were joined with spaces, so {"A", "B"} is now "A B"; this one test
    // covers that and a single string with a space in it.
    if (!protocol.batch && names.find(' ') != std::string::npos)
        return luaL_argerror(L, 1, "one file expected: only Ymodem sends several");
    // When the transfer is over, the run resumes the script with two results: whether it
    // completed, and the program's last text about it.
    run_of(L).request_transfer(p, dialogue_keys(kShiftF3, names, protocol));
    return wait_here(L, "transfer.send");
}

int transfer_receive(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    luaL_argcheck(L, !name.empty(), 1, "a file name expected");
    const Protocol p = transfer_protocol(L, 2);
    const ProtocolInfo& protocol = protocol_info(p);
    run_of(L).request_transfer(p, dialogue_keys(kShiftF4, name, protocol));
    return wait_here(L, "transfer.receive");
}

int line_break(lua_State* L) {
    run_of(L).request_keys("\x1B|");  // the BREAK key: the program sends the break
    return wait_here(L, "line.brk");
}

int set_modem_line(lua_State* L, ModemLine line) {
    // Lua's truth rules hold: a missing argument or nil drops the line, while 0 raises it.
    const bool on = lua_toboolean(L, 1);
    SerialPort* port = run_of(L).machine().line_device_port();
    SerialDevice* device = port ? port->backend().serial_device() : nullptr;
    // The script gets false, not an error, where there is no port, no serial device or no modem
    // lines; the tests stop at the first that fails.
    lua_pushboolean(L, device && device->modem_lines() && device->set_modem_line(line, on));
    return 1;
}

int line_dtr(lua_State* L) {
    return set_modem_line(L, ModemLine::Dtr);
}

int line_rts(lua_State* L) {
    return set_modem_line(L, ModemLine::Rts);
}

void set_table(lua_State* L, const char* name, const luaL_Reg* functions) {
    lua_newtable(L);
    // Fills the table on top of the stack; lua_setglobal then takes it off, so the stack ends as
    // it began.
    luaL_setfuncs(L, functions, 0);
    lua_setglobal(L, name);
}

}  // namespace

void open_script_api(lua_State* L) {
    const luaL_Reg globals[] = {{"send", script_send},     {"key", script_key},
                                {"expect", script_expect}, {"sleep", script_sleep},
                                {"log", script_log},       {"exit", script_exit},
                                {nullptr, nullptr}};
    lua_pushglobaltable(L);
    luaL_setfuncs(L, globals, 0);
    lua_pop(L, 1);
    // Lua's own os.exit would end the whole process, not just the script. The standard libraries
    // must already be open here, or there is no os table to change.
    lua_getglobal(L, "os");
    lua_pushcfunction(L, script_exit);
    lua_setfield(L, -2, "exit");
    lua_pop(L, 1);
    const luaL_Reg screen[] = {
        {"row", screen_row}, {"text", screen_text}, {"cursor", screen_cursor}, {nullptr, nullptr}};
    const luaL_Reg transfer[] = {
        {"send", transfer_send}, {"receive", transfer_receive}, {nullptr, nullptr}};
    const luaL_Reg line[] = {
        {"brk", line_break}, {"dtr", line_dtr}, {"rts", line_rts}, {nullptr, nullptr}};
    set_table(L, "screen", screen);
    set_table(L, "transfer", transfer);
    set_table(L, "line", line);
}

}  // namespace kestrel
