#include "app/script_run.h"

#include <lua5.4/lua.hpp>

#include <algorithm>
#include <chrono>

#include "app/script_api.h"

namespace kestrel {

namespace {

ScriptRun*& run_of(lua_State* L) {
    return *static_cast<ScriptRun**>(lua_getextraspace(L));
}

// The lines of a text, without their control codes and trailing blanks.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    auto end_line = [&] {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty()) lines.push_back(line);
        line.clear();
    };
    for (char c : text) {
        if (c == '\n' || c == '\r')
            end_line();
        else if (static_cast<unsigned char>(c) >= 0x20)
            line += c;
    }
    end_line();
    return lines;
}

constexpr std::string_view kReplaceQuestion = "File already exists - Replace it (Y or N):";

// How the program's transfers and their dialogues end, as it tells the person.
constexpr std::string_view kTransferEnds[] = {
    "Transmission completed",
    "Transmission stopped",
    "Cancelled by the External Computer",
    "Too many errors",
    "Data missing",
    "Disk is full",
    "File not transfered",
    "External computer did not return XON",
    "File not found",
    "Incorrect file name",
    "Command aborted",
};

// The program's last text on how the transfer ended, among what went over the screen (the
// host's text too); empty where it said none.
std::string transfer_end_text(const std::string& transcript) {
    const std::vector<std::string> lines = lines_of(transcript);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        for (std::string_view end : kTransferEnds)
            if (line->rfind(end, 0) == 0) return *line;
    return {};
}

}  // namespace

ScriptRun::ScriptRun(Machine& machine, ScriptSeams seams, std::string file,
                     std::vector<std::string> args)
    : machine_(machine), seams_(std::move(seams)), file_(std::move(file)) {
    state_ = luaL_newstate();
    run_of(state_) = this;
    luaL_openlibs(state_);
    open_script_api(state_);
    lua_createtable(state_, static_cast<int>(args.size()), 1);
    lua_pushstring(state_, file_.c_str());
    lua_rawseti(state_, -2, 0);
    for (size_t i = 0; i < args.size(); ++i) {
        lua_pushstring(state_, args[i].c_str());
        lua_rawseti(state_, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_setglobal(state_, "arg");
    thread_ = lua_newthread(state_);
    lua_setfield(state_, LUA_REGISTRYINDEX, "kestrel.script");  // keeps the thread alive
    if (luaL_loadfile(thread_, file_.c_str()) != LUA_OK) {
        report_error(lua_tostring(thread_, -1));
        return;
    }
    lua_sethook(thread_, count_hook, LUA_MASKCOUNT, kSliceInstructions);
}

ScriptRun::~ScriptRun() {
    if (wait_ == Wait::Transfer) machine_.set_transcript(nullptr);
    lua_close(state_);
}

void ScriptRun::count_hook(lua_State* L, lua_Debug*) {
    ScriptRun* run = run_of(L);
    // Only the script's own coroutine yields to the machine: a coroutine of the script's yields
    // to the script. Where it cannot (a coroutine of the script's, a callback of a library
    // function), a script that keeps the machine waiting too long is stopped, so that EXIT and
    // the signals still end the run.
    if (L != run->thread_ || !lua_isyieldable(L)) {
        if (std::chrono::steady_clock::now() - run->resumed_at_ <= kLongestSlice) return;
        lua_Debug here;
        if (lua_getstack(L, 0, &here) && lua_getinfo(L, "Sl", &here) && here.currentline > 0)
            lua_pushfstring(L, "%s:%d: ", here.short_src, here.currentline);
        else
            lua_pushliteral(L, "");
        lua_pushfstring(L,
                        "ran %d ms without letting the program go on (in a coroutine of its own "
                        "or a callback, where it cannot wait)",
                        static_cast<int>(kLongestSlice.count()));
        lua_concat(L, 2);
        lua_error(L);
    }
    lua_yield(L, 0);
}

uint64_t ScriptRun::deadline_us() const {
    switch (wait_) {
        case Wait::Ready:
            return 0;
        case Wait::Expect:
            return unread_grown_ ? 0 : wake_us_;
        case Wait::Sleep:
            return wake_us_;
        case Wait::Keys:
        case Wait::Transfer:
            // The queue takes keys as the program reads them: look again soon.
            return typed_ < pending_keys_.size() || wait_ == Wait::Transfer
                       ? machine_.clock().now_us() + 10000
                       : 0;
        case Wait::Ended:
            break;
    }
    return kForever;
}

void ScriptRun::service(const pollfd*, int, uint64_t now_us) {
    type_pending();
    switch (wait_) {
        case Wait::Ended:
            return;
        case Wait::Ready:
            resume(0);
            return;
        case Wait::Keys:
            if (keys_typed()) resume(0);
            return;
        case Wait::Sleep:
            if (now_us >= wake_us_) resume(0);
            return;
        case Wait::Expect:
            if (expect_done(now_us)) resume(lua_gettop(thread_));
            return;
        case Wait::Transfer:
            if (transfer_done()) resume(2);
            return;
    }
}

void ScriptRun::resume(int results) {
    wait_ = Wait::Ready;
    resumed_at_ = std::chrono::steady_clock::now();
    int returned = 0;
    const int status = lua_resume(thread_, nullptr, results, &returned);
    if (status == LUA_YIELD) {
        lua_pop(thread_, returned);
        if (exit_status_) finish(*exit_status_);
        return;
    }
    if (status == LUA_OK) {
        finish(exit_status_.value_or(0));
        return;
    }
    report_error(lua_tostring(thread_, -1) ? lua_tostring(thread_, -1) : "error");
}

void ScriptRun::finish(int status) {
    if (ended_) return;
    ended_ = true;
    wait_ = Wait::Ended;
    machine_.set_transcript(nullptr);
    if (seams_.ended) seams_.ended(status);
}

void ScriptRun::report_error(const std::string& message) {
    if (seams_.error) seams_.error(message);
    finish(1);
    // After the end's own notice, which it takes the place of.
    if (seams_.show) seams_.show("script " + message);
}

void ScriptRun::say(std::string_view text) {
    if (seams_.show) seams_.show(text);
    if (seams_.log) seams_.log(text);
}

void ScriptRun::received(const uint8_t* data, size_t n, uint64_t) {
    if (ended_) return;
    unread_.append(reinterpret_cast<const char*>(data), n);
    unread_grown_ = true;
    if (unread_.size() > kMaxUnread) unread_.erase(0, unread_.size() - kMaxUnread);
}

void ScriptRun::type_pending() {
    Keyboard& keyboard = machine_.keyboard();
    while (typed_ < pending_keys_.size() && keyboard.key_room() > 0) {
        if (!keyboard.push_key(static_cast<uint8_t>(pending_keys_[typed_]))) break;
        ++typed_;
    }
}

bool ScriptRun::keys_typed() const {
    return typed_ >= pending_keys_.size();
}

void ScriptRun::request_keys(std::string keys) {
    type(std::move(keys));
    wait_ = Wait::Keys;
}

void ScriptRun::request_sleep(uint64_t us) {
    wake_us_ = machine_.clock().now_us() + us;
    wait_ = Wait::Sleep;
}

void ScriptRun::request_expect(std::vector<std::string> texts, bool plain,
                               std::optional<uint64_t> timeout_us) {
    expected_ = std::move(texts);
    expected_plain_ = plain;
    wake_us_ = timeout_us ? machine_.clock().now_us() + *timeout_us : kForever;
    wait_ = Wait::Expect;
    unread_grown_ = true;
}

// Looks for what the script expects in the bytes received so far; when found (or at the
// time-out), leaves the results on the thread's stack (the match and its captures, or nil) and
// drops the bytes up to the match's end.
bool ScriptRun::expect_done(uint64_t now_us) {
    unread_grown_ = false;
    size_t best_start = std::string::npos, best_end = 0;
    int captures = 0;
    lua_State* L = state_;
    const int top = lua_gettop(L);
    for (const std::string& text : expected_) {
        size_t start, end;
        if (expected_plain_) {
            start = unread_.find(text);
            if (start == std::string::npos) continue;
            end = start + text.size();
            if (start < best_start) {
                best_start = start;
                best_end = end;
                lua_settop(L, top);
                lua_pushlstring(L, unread_.data() + start, text.size());
                captures = 0;
            }
            continue;
        }
        lua_settop(L, top);
        lua_getglobal(L, "string");
        lua_getfield(L, -1, "find");
        lua_remove(L, -2);
        lua_pushlstring(L, unread_.data(), unread_.size());
        lua_pushlstring(L, text.data(), text.size());
        if (lua_pcall(L, 2, LUA_MULTRET, 0) != LUA_OK || lua_isnil(L, top + 1)) {
            lua_settop(L, top);
            continue;
        }
        start = static_cast<size_t>(lua_tointeger(L, top + 1)) - 1;
        end = static_cast<size_t>(lua_tointeger(L, top + 2));
        const int found = lua_gettop(L) - top - 2;
        lua_pushlstring(L, unread_.data() + start, end - start);
        lua_replace(L, top + 2);
        lua_remove(L, top + 1);  // the match, then its captures
        best_start = start;
        best_end = end;
        captures = found;
        break;  // patterns: the first that matches
    }
    if (best_start == std::string::npos) {
        lua_settop(L, top);
        if (now_us < wake_us_) return false;
        lua_settop(thread_, 0);
        lua_pushnil(thread_);
        return true;
    }
    unread_.erase(0, best_end);
    lua_settop(thread_, 0);
    lua_xmove(L, thread_, 1 + captures);
    return true;
}

void ScriptRun::type(std::string keys) {
    pending_keys_ = std::move(keys);
    typed_ = 0;
    type_pending();
}

void ScriptRun::request_transfer(Protocol protocol, std::string keys) {
    transfer_protocol_ = protocol;
    transfer_started_ = false;
    transcript_.clear();
    pending_keys_ = std::move(keys);
    typed_ = pending_keys_.size();  // held until the start
    wait_ = Wait::Transfer;
}

// A transfer is over once the dialogue has all its answers and the program is back in its main
// loop with nothing armed. Meanwhile the replace question of a receive is answered Y, and a key
// that the program waits for outside its dialogue (a file not found) is given RETURN. Leaves the
// success and the program's last text on the thread's stack.
bool ScriptRun::transfer_done() {
    if (!keys_typed() || machine_.keyboard().key_ready()) return false;
    const std::optional<WaitKind> wait = machine_.current_wait();
    if (!transfer_started_) {
        // Between two commands of the program: the protocol may change, the keys go in.
        if (wait != WaitKind::Idle) return false;
        if (seams_.protocol && seams_.protocol() != transfer_protocol_)
            seams_.choose_protocol(transfer_protocol_);
        machine_.set_transcript(&transcript_);
        transfer_started_ = true;
        typed_ = 0;
        type_pending();
        return false;
    }
    const TransferProgress& progress = machine_.progress();
    if (progress.active) return false;
    if (!wait) return false;
    if (*wait == WaitKind::Key || *wait == WaitKind::Poll) {
        const std::vector<std::string> lines = lines_of(transcript_);
        const std::string line = lines.empty() ? std::string() : lines.back();
        if (line.rfind(kReplaceQuestion, 0) == 0) {
            transcript_.clear();
            type("y");
            return false;
        }
        if (*wait == WaitKind::Key) type("\r");
        return false;
    }
    // The main loop with nothing armed: no file and no batch's next file on the way.
    if (*wait != WaitKind::Idle) return false;
    machine_.set_transcript(nullptr);
    const std::string text = transfer_end_text(transcript_);
    lua_settop(thread_, 0);
    lua_pushboolean(thread_, text.rfind("Transmission completed", 0) == 0);
    lua_pushlstring(thread_, text.data(), text.size());
    return true;
}

void ScriptRun::request_exit(int status) {
    exit_status_ = status;
}

}  // namespace kestrel
