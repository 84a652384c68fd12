#include "ui/window/window_frontend.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "ui/picture/picture_files.h"
#include "ui/picture/shown_picture.h"

namespace kestrel {

namespace {

constexpr int kMinimumWidth = 160;
constexpr int kMinimumHeight = 125;

// The picture twice 640 pixels wide where the display has room for it.
int opening_scale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    const WindowLayout two = window_layout_for_scale(2);
    return two.width <= usable.w && two.height <= usable.h ? 2 : 1;
}

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// kestrel-YYYYMMDD-HHMMSS.png in the working directory, with -2, -3 ... when taken.
std::string screen_file_name() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "kestrel-%Y%m%d-%H%M%S", &local);
    std::string name = std::string(stamp) + ".png";
    for (int n = 2; file_exists(name) && n < 1000; ++n)
        name = std::string(stamp) + "-" + std::to_string(n) + ".png";
    return name;
}

// Text of the clipboard or of the selection, the other when that one is empty.
std::string clipboard_text(bool selection) {
    std::string text;
    for (int i = 0; i < 2 && text.empty(); ++i, selection = !selection) {
        char* got = selection ? SDL_GetPrimarySelectionText() : SDL_GetClipboardText();
        if (got) text = got;
        SDL_free(got);
    }
    return text;
}

}  // namespace

WindowFrontend::WindowFrontend(Console& console, const VideoMemory& video, ScreenColour colour,
                               uint64_t now_us, std::unique_ptr<SignalCatcher> signals,
                               size_t scrollback_rows)
    : FrontEnd(signals.get()),
      console_(console),
      video_(video),
      palette_(frame_palette(colour)),
      signals_(std::move(signals)),
      scrollback_(scrollback_rows),
      pacer_(console.screen(), &video) {
    // kestrel takes its stop signals itself, and a terminal does not keep the screen awake.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The frames go to the window system as they are (shared memory on X11): no GPU renderer,
    // for which SDL would make the window again, under another id, at the first frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Without a desktop SDL would open its window off the screen, where nobody sees it.
    const bool driver_chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!driver_chosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        throw std::runtime_error("no desktop: DISPLAY and WAYLAND_DISPLAY are not set");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!driver_chosen && (driver == "offscreen" || driver == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("no desktop answers on DISPLAY or WAYLAND_DISPLAY");
    }
    const WindowLayout opening = window_layout_for_scale(opening_scale());
    window_ =
        SDL_CreateWindow("kestrel", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, opening.width,
                         opening.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    try {
        if (!window_) throw std::runtime_error(SDL_GetError());
        SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
        x11_ = X11Connection::of(window_);
        if (!x11_) event_wait_ = std::make_unique<WindowEventWait>();
    } catch (...) {
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw;
    }
    SDL_StartTextInput();
    console_.set_rows_leaving_top(&scrollback_);
    blink_.note_activity(now_us);
    compose_strip(strip_text_, strip_);
}

WindowFrontend::~WindowFrontend() {
    console_.set_rows_leaving_top(nullptr);
    close_window();
}

void WindowFrontend::close_window() {
    if (closed_) return;
    closed_ = true;
    event_wait_.reset();
    if (lost_ || X11Connection::lost()) return;  // gone with its server; SDL is left as it is
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

std::string WindowFrontend::end() {
    close_window();
    if (!lost_ || !x11_) return {};
    return "the connection to the display " + x11_->name() +
           " was lost; kestrel ended as when its window is closed";
}

void WindowFrontend::show_notice(std::string text, uint64_t now_us) {
    notice_ = std::move(text);
    notice_until_ = now_us + kNoticeUs;
}

// Before the wait: events that Xlib has read already would not make the descriptor readable.
int WindowFrontend::watch_own(pollfd* fds, int max) {
    if (!x11_ || lost_ || max < 1) return 0;
    x11_events_waiting_ = x11_->events_waiting() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (X11Connection::lost()) return 0;
    fds[0] = {x11_->fd(), POLLIN, 0};
    return 1;
}

uint64_t WindowFrontend::deadline_us() const {
    if (lost_) return kForever;
    if (x11_events_waiting_ || X11Connection::lost()) return 0;
    if (pending_keys_.waiting() && console_.key_room() > 0) return 0;
    uint64_t deadline = pacer_.deadline_us();
    deadline = std::min(deadline, blink_.deadline_us(console_.screen()));
    if (flash_on_) deadline = std::min(deadline, flash_until_us_);
    if (!notice_.empty()) deadline = std::min(deadline, notice_until_);
    deadline = std::min(deadline, status_row_.deadline_us());
    return deadline;
}

// The loss of the connection comes out of any call of SDL's that reaches the server; once it
// has, the window is closed.
bool WindowFrontend::connection_lost() {
    if (lost_) return true;
    if (!x11_ || !X11Connection::lost()) return false;
    lost_ = true;
    ask_to_end(0);
    return true;
}

void WindowFrontend::serve(const pollfd*, int, uint64_t now_us) {
    x11_events_waiting_ = false;
    if (connection_lost()) return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle(event, now_us);
    pending_keys_.push(console_, own_key_handler(), key_filter());
    if (connection_lost()) return;

    if (pacer_.take_bell(now_us)) flash_until_us_ = now_us + kFlashUs;
    flash_on_ = now_us < flash_until_us_;
    if (!notice_.empty() && now_us >= notice_until_) notice_.clear();
    status_row_.update(console_, now_us);
    view_.follow(console_.screen());
    const std::string view_note = view_.note();
    const std::string& strip_text = !view_note.empty() ? view_note
                                    : notice_.empty()  ? status_row_.text()
                                                       : notice_;
    if (strip_text != strip_text_) {
        strip_text_ = strip_text;
        compose_strip(strip_text_, strip_);
        pacer_.redraw_all();
    }
    blink_.advance(console_.screen(), now_us);
    pacer_.set_own(own_look());
    if (pacer_.frame_due(now_us)) draw(now_us);
    connection_lost();
}

// A key typed while the view is away from the live screen brings it back and is not sent.
void WindowFrontend::handle(const SDL_Event& event, uint64_t now_us) {
    std::string& keys = pending_keys_.decoded();
    const size_t before = keys.size();
    handle_event(event, now_us);
    if (!view_.live() && keys.size() > before) {
        keys.resize(before);
        view_.to_live();
    }
}

void WindowFrontend::handle_event(const SDL_Event& event, uint64_t now_us) {
    switch (event.type) {
        case SDL_KEYDOWN:
            key_down(event.key.keysym, event.key.repeat != 0, now_us);
            return;
        case SDL_TEXTINPUT:
            decoder_.text(event.text.text, pending_keys_.decoded());
            return;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_MIDDLE) paste(true);
            return;
        case SDL_MOUSEWHEEL: {
            const int away = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            view_.move(static_cast<long>(event.wheel.y) * away * ScrollbackView::kWheelStep,
                       console_.screen());
            return;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                ask_to_end(0);
            } else {
                pacer_.redraw_all();  // resized, exposed, shown: the window's pixels are unknown
            }
            return;
        case SDL_QUIT:
            ask_to_end(0);
            return;
        default:
            return;
    }
}

void WindowFrontend::key_down(const SDL_Keysym& keysym, bool repeat, uint64_t now_us) {
    const bool shift = keysym.mod & KMOD_SHIFT;
    const bool ctrl = keysym.mod & KMOD_CTRL;
    const bool alt = keysym.mod & KMOD_ALT;
    blink_.note_activity(now_us);
    if (keysym.sym == SDLK_INSERT && shift && !ctrl && !alt) {
        paste(false);
        return;
    }
    if (keysym.sym == SDLK_s && shift && ctrl && !alt) {
        if (!repeat) save_screen(now_us);
        return;
    }
    // In the crosshair they are the keypad's 9 and 3, shifted.
    if ((keysym.sym == SDLK_PAGEUP || keysym.sym == SDLK_PAGEDOWN) && shift && !ctrl && !alt &&
        !console_.crosshair_keys()) {
        view_.move(keysym.sym == SDLK_PAGEUP ? ScrollbackView::kPage : -ScrollbackView::kPage,
                   console_.screen());
        return;
    }
    if (keysym.sym == SDLK_s && ctrl && alt && !shift) return;  // the terminal's 25th line key
    if (keysym.sym == SDLK_h && ctrl && alt && !shift) {
        decoder_.key_taken();
        if (!repeat && toggle_line_monitor()) pacer_.redraw_all();
        return;
    }
    decoder_.set_modes(KeyModes{console_.crosshair_keys()});
    std::string& keys = pending_keys_.decoded();
    const size_t before = keys.size();
    decoder_.key_down(keysym.sym, keysym.mod, keys);
    // A key of kestrel's own held down acts once.
    if (repeat && keys.size() == before + 1 && own_key_of(keys.back())) keys.pop_back();
}

void WindowFrontend::paste(bool selection) {
    pasted_keys(clipboard_text(selection), pending_keys_.decoded());
}

void WindowFrontend::save_screen(uint64_t now_us) {
    const std::string name = screen_file_name();
    std::string error;
    if (write_screen_png(name, console_, video_, error))
        show_notice("Screen saved in " + name, now_us);
    else
        show_notice("Screen not saved: " + error, now_us);
}

// The cursor's blink phase and the bell's flash, which the frame shows besides the screen; in
// place of the blink and the scrollback, the traffic while the monitor of the line is shown.
uint32_t WindowFrontend::own_look() const {
    const uint32_t flash = flash_on_ ? 2u : 0u;
    if (const LineMonitor* monitor = shown_monitor())
        return 1u << 31 | flash | (static_cast<uint32_t>(monitor->changes()) << 2 & ~(1u << 31));
    return (blink_.on() ? 1u : 0u) | flash | static_cast<uint32_t>(view_.back()) << 2;
}

void WindowFrontend::draw(uint64_t now_us) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    const WindowLayout layout = window_layout(surface->w, surface->h);
    compose_shown_picture(shown_monitor(), view_, console_, video_, blink_.on(), view_screen_,
                          picture_);
    const bool whole = pacer_.whole() || flash_on_ != drawn_flash_ || surface != drawn_surface_ ||
                       surface->w != drawn_width_ || surface->h != drawn_height_;
    const PictureLines lines = whole ? PictureLines{} : changed_lines(picture_, drawn_picture_);
    if (whole || lines.any()) {
        // The window's own pixels where they are 32-bit RGB (as on X11), else a frame of ours
        // copied into them.
        const uint32_t format = surface->format->format;
        const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
        if (direct && SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        const PixelTarget target = direct ? PixelTarget{static_cast<uint32_t*>(surface->pixels),
                                                        surface->w, surface->h, surface->pitch / 4}
                                          : frame_.target(layout);
        spans_.clear();
        if (whole)
            painter_.paint(picture_, strip_, layout, palette_, flash_on_, target);
        else
            painter_.paint_lines(picture_, lines, layout, palette_, flash_on_, target, spans_);
        if (direct && SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        rects_.clear();
        for (const RowSpan& span : spans_)
            rects_.push_back({layout.x, span.first, layout.picture_width, span.last - span.first});
        if (!direct) copy_frame(surface, whole);
        if (whole)
            SDL_UpdateWindowSurface(window_);
        else
            SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
        drawn_picture_ = picture_;
    }
    drawn_surface_ = surface;
    drawn_width_ = surface->w;
    drawn_height_ = surface->h;
    drawn_flash_ = flash_on_;
    pacer_.drawn(now_us);
}

void WindowFrontend::copy_frame(SDL_Surface* surface, bool whole) {
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(frame_.pixels.data(), frame_.width, frame_.height, 32,
                                           frame_.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!source) return;
    if (whole) {
        SDL_BlitSurface(source, nullptr, surface, nullptr);
    } else {
        for (SDL_Rect rect : rects_) {
            SDL_Rect to = rect;
            SDL_BlitSurface(source, &rect, surface, &to);
        }
    }
    SDL_FreeSurface(source);
}

}  // namespace kestrel
