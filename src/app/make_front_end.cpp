/*
 * Builds the front end that the options name by looking its UiKind up in a table of factory
 * functions that share one signature. The two factories whose front ends sit in loadable modules
 * fetch the module's entry first and turn a load failure into a FrontEndError with advice.
 * make_front_end lets such errors through, wraps other standard exceptions in the row's wording,
 * and then ties the new front end to the machine's exit request and progress.
 */
#include "app/make_front_end.h"

#include <unistd.h>

#include <exception>
#include <string>

#include "ui/headless/headless_frontend.h"
#include "ui/module.h"
#include "ui/signal_catcher.h"
#include "ui/tty/terminal_mode.h"
#include "ui/tty/tty_frontend.h"
#include "ui/web/web_module.h"
#include "ui/window/window_module.h"

namespace kestrel {

namespace {

std::unique_ptr<FrontEnd> on_the_terminal(const Options& options, Machine& machine, uint64_t) {
    auto tty = std::make_unique<TtyFrontend>(
        machine.console(), std::make_unique<TerminalMode>(STDIN_FILENO, STDOUT_FILENO),
        options.scrollback);
    tty->show_pictures(&machine.video());
    return tty;
}

// The window is a module of its own, which brings SDL2 and X11 with it.
std::unique_ptr<FrontEnd> in_a_window(const Options& options, Machine& machine, uint64_t now_us) {
    // A pointer declared outside the try lets open() run after it, so only a failed load is
    // reported as a missing need. What open() throws goes to the handlers in make_front_end.
    const WindowModule* window = nullptr;
    try {
        window = &module_entry<WindowModule>("window");
    } catch (const ModuleError& e) {
        // A missing library and a missing module are told apart here, so the message reads "--ui
        // window needs SDL2: ..." or "--ui window needs its module: ...".
        const char* needs = e.why() == ModuleError::Why::LibraryMissing ? "SDL2" : "its module";
        throw FrontEndError(std::string("--ui window needs ") + needs + ": " + e.what() +
                            "; try --ui tty or --ui none");
    }
    return window->open(machine.console(), machine.video(), options.colour, now_us,
                        std::make_unique<SignalCatcher>(), options.scrollback);
}

std::unique_ptr<FrontEnd> without_a_screen(const Options&, Machine& machine, uint64_t) {
    return std::make_unique<HeadlessFrontend>(machine.console(), STDIN_FILENO,
                                              std::make_unique<SignalCatcher>());
}

// The browser's front end is a module of its own, which brings libwebsockets and OpenSSL.
std::unique_ptr<FrontEnd> in_a_browser(const Options& options, Machine& machine, uint64_t now_us) {
    const WebModule* module = nullptr;
    try {
        module = &module_entry<WebModule>("web");
    } catch (const ModuleError& e) {
        const char* needs = e.why() == ModuleError::Why::LibraryMissing
                                ? "libwebsockets and OpenSSL"
                                : "its module";
        throw FrontEndError(std::string("--ui web needs ") + needs + ": " + e.what() +
                            "; try --ui tty or --ui none");
    }
    WebFrontEndOptions web;
    web.listen = options.listen;
    web.tls_cert = options.tls_cert;
    web.tls_key = options.tls_key;
    web.colour = options.colour;
    web.scrollback_rows = options.scrollback;
    return module->open(machine.console(), machine.video(), web, now_us);
}

struct FrontEndKind {
    UiKind ui;
    std::unique_ptr<FrontEnd> (*make)(const Options&, Machine&, uint64_t now_us);
    const char* cannot;   // what the person is told when it fails, with the reason after it
    const char* instead;  // and what they may try instead
};

// A UiKind without a row here ends in the throw after the loop in make_front_end.
constexpr FrontEndKind kFrontEnds[] = {
    {UiKind::Tty, on_the_terminal, "cannot use this terminal", "; try --ui none"},
    {UiKind::Window, in_a_window, "cannot open a window", "; try --ui tty or --ui none"},
    {UiKind::Web, in_a_browser, "cannot serve the page", ""},
    {UiKind::None, without_a_screen, "cannot run without a screen", ""},
};

}  // namespace

std::unique_ptr<FrontEnd> make_front_end(const Options& options, Machine& machine,
                                         uint64_t now_us) {
    for (const FrontEndKind& kind : kFrontEnds) {
        if (kind.ui != options.ui) continue;
        std::unique_ptr<FrontEnd> front_end;
        try {
            front_end = kind.make(options, machine, now_us);
        } catch (const FrontEndError&) {
            // FrontEndError is itself a std::exception, so this handler must stand first.
            // Otherwise the finished message would be wrapped a second time in the row's text.
            throw;
        } catch (const std::exception& e) {
            throw FrontEndError(std::string(kind.cannot) + " (" + e.what() + ")" + kind.instead);
        }
        // A signal becomes the shell's customary status, so 15 gives 143, while an end without a
        // signal (0) gives 0. The callback holds the machine by reference, so the machine must
        // outlive its use.
        front_end->on_end_request(
            [&machine](int signal) { machine.request_exit(signal ? 128 + signal : 0); });
        front_end->show_progress(&machine.progress());
        return front_end;
    }
    throw FrontEndError("no front end for this --ui");
}

}  // namespace kestrel
