// The window monitor: the screen in an SDL window, scaled by whole factors
// with the mode's aspect ratio; the window's keys; the speaker through SDL
// audio.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <errno.h>

#include <memory>

#include "../keyscript.h"
#include "frame.h"
#include "monitors.h"
#include "speaker_sound.h"
#include "window_keys.h"

namespace pc {
namespace {

// PollKey empties this queue one event at a time; when it is full the newest press is lost and the
// older ones stay.
constexpr std::size_t kKeyBuffer = 16; // the BIOS buffer's size: more keys are dropped
// Present divides the steady clock by this and hides blinking text in odd periods: at 300 ms the
// quotient is 1 (hidden), at 600 ms it is 2 (shown).
constexpr auto kBlinkHalfPeriod = std::chrono::milliseconds(267);

// SDL objects owned through their destroy functions.
template <auto Destroy> struct SdlDeleter {
    template <class T> void operator()(T *object) const { Destroy(object); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter<SDL_DestroyWindow>>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_DestroyRenderer>>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_DestroyTexture>>;

// Keeps SDL's video subsystem up for the life of the object.
struct VideoSubsystem {
    // Set only after SDL_InitSubSystem succeeds, so a failed start does not quit a subsystem it
    // never brought up.
    bool up = false;
    ~VideoSubsystem() {
        if (up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Present renders the display into next_ and redraws only when something differs from frame_.
// Pump, run by both Present and PollKey, takes SDL's events, fills keys_ and sets flags that it
// acts on once the queue is empty. Start must have succeeded before the other calls, since they
// use the window and renderer unchecked.
class WindowMonitor final : public Monitor {
public:
    explicit WindowMonitor(const Config &config) : config_(config), phosphor_(config.phosphor) {}

    bool Start(std::string *why);

    const char *Name() const override { return "window"; }
    bool Shows() const override { return true; }
    void Present(const DisplayMemory &display) override;
    bool HasKeyboard() const override { return true; }
    std::optional<uint16_t> PollKey() override;
    void StartTone(unsigned hertz) override {
        if (config_.sound) sound_.Start(hertz);
    }
    void StopTone() override { sound_.Stop(); }
    void Restore() noexcept override {} // the terminal is not touched

private:
    void Pump();
    void Draw();
    void FitWindow();
    void Push(uint16_t event) {
        if (keys_.size() < kKeyBuffer) keys_.push_back(event);
    }

    Config config_;
    Phosphor phosphor_;
    // Declared in the order of set-up, so destroyed in reverse.
    VideoSubsystem video_;
    WindowHandle window_;
    RendererHandle renderer_;
    TextureHandle texture_;
    // False before the first picture and again after closing; Pump neither draws nor renders while
    // it is false.
    bool shown_ = false;
    bool recolour_ = false; // the phosphor changed: render again
    bool closed_ = false;
    bool fullscreen_ = false;
    bool stale_ = true; // the window needs drawing again
    // frame_ is the picture last handed to the texture, next_ the one being rendered; they are
    // swapped, not copied.
    Frame frame_, next_;
    // Not a copy: Pump presents it again when the phosphor changes, so the caller's object must
    // outlive its use here.
    const DisplayMemory *display_ = nullptr; // the display last presented
    std::deque<uint16_t> keys_;
    SpeakerSound sound_;
};

// Each step needs the one before it. On failure `why` holds the reason, and what was already made
// is released by the members' destructors.
bool WindowMonitor::Start(std::string *why) {
    // The program's signals stay the program's; the picture stays crisp.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL reads this hint when a texture is created, so it has to be set before Present makes one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A driver chosen by the user through the environment is left alone, and the check for a
    // display server is skipped.
    if (!std::getenv("SDL_VIDEODRIVER")) {
        // Only a display server: never a console framebuffer or an
        // off-screen driver.
        const char *wayland = std::getenv("WAYLAND_DISPLAY"), *x11 = std::getenv("DISPLAY");
        // A variable that is set but empty counts as not set.
        const bool has_wayland = wayland && *wayland, has_x11 = x11 && *x11;
        if (!has_wayland && !has_x11) {
            *why = "no display server (DISPLAY and WAYLAND_DISPLAY are not set)";
            return false;
        }
        // SDL tries the listed drivers in order, so X is the fallback when both servers are
        // announced.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, has_wayland ? (has_x11 ? "wayland,x11" : "wayland") : "x11");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = std::string("the display server does not answer (") + SDL_GetError() + ")";
        return false;
    }
    video_.up = true;
    const char *title = program_invocation_short_name && *program_invocation_short_name
                            ? program_invocation_short_name
                            : "pixkit";
    // Hidden, at a provisional size: the picture's size is known only at the first Present, which
    // fits the window and then shows it.
    window_.reset(SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 400,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE));
    if (!window_) {
        *why = std::string("cannot open a window (") + SDL_GetError() + ")";
        return false;
    }
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_) {
        *why = std::string("cannot draw in the window (") + SDL_GetError() + ")";
        return false;
    }
    // Makes SDL send SDL_TEXTINPUT events, the source of all printable characters in Pump.
    SDL_StartTextInput();
    return true;
}

// The window's size for the picture now shown: the largest whole factors
// that fit nine tenths of the desktop.
void WindowMonitor::FitWindow() {
    // The size is left alone in full screen; Pump calls this again on the way back to a window.
    if (fullscreen_) return;
    // Stays in use only if neither bounds call below succeeds.
    SDL_Rect desktop{0, 0, 1024, 768};
    int index = SDL_GetWindowDisplayIndex(window_.get());
    if (index < 0 || SDL_GetDisplayUsableBounds(index, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
    // Integer arithmetic: a 1024x768 desktop leaves 921x691 for the picture.
    Placement place = PlacePicture(frame_.width, frame_.height, frame_.text, desktop.w * 9 / 10, desktop.h * 9 / 10);
    if (place.width <= 0) return;
    SDL_SetWindowSize(window_.get(), place.width, place.height);
    SDL_SetWindowPosition(window_.get(), SDL_WINDOWPOS_CENTERED_DISPLAY(index < 0 ? 0 : index),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(index < 0 ? 0 : index));
}

void WindowMonitor::Present(const DisplayMemory &display) {
    display_ = &display;
    if (closed_) return;
    const bool monochrome = IsMonochrome(display.state, config_.adapter.driver);
    // Text is rendered in text mode and also when RenderGraphics returns false, so next_ is filled
    // either way.
    if (!display.state.graphics || !RenderGraphics(display, monochrome, phosphor_, &next_)) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const bool blink_off = TextBlinks(display) && (now / kBlinkHalfPeriod) % 2 == 1;
        RenderText(display, monochrome, phosphor_, blink_off, &next_);
    }
    const bool resized = next_.width != frame_.width || next_.height != frame_.height || next_.text != frame_.text;
    // An unchanged picture costs no upload or drawing, but events are still taken. stale_ gets
    // past this check when the window itself needs drawing.
    if (!resized && !stale_ && next_.pixels == frame_.pixels) {
        Pump();
        return;
    }
    std::swap(frame_, next_);
    // A texture's size is fixed at creation, so a new picture size needs a new one. A change of
    // the text flag alone also comes here, because the window's fit depends on it.
    if (resized || !texture_) {
        texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         frame_.width, frame_.height));
        FitWindow();
    }
    // The last argument is the length of a row in bytes: 640 pixels of 4 bytes make 2560.
    if (texture_)
        SDL_UpdateTexture(texture_.get(), nullptr, frame_.pixels.data(), frame_.width * static_cast<int>(sizeof(uint32_t)));
    // Comes after the fitting and the upload, so the window first appears at its proper size with
    // a picture ready.
    if (!shown_) {
        SDL_ShowWindow(window_.get());
        SDL_RaiseWindow(window_.get());
        shown_ = true;
    }
    Draw();
    Pump();
}

// Draws the texture as it is, without rendering. The placement is worked out anew from the current
// output size, and the clearing leaves black around the picture.
void WindowMonitor::Draw() {
    stale_ = false;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    if (texture_) {
        Placement place = PlacePicture(frame_.width, frame_.height, frame_.text, width, height);
        SDL_Rect target{place.x, place.y, place.width, place.height};
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &target);
    }
    SDL_RenderPresent(renderer_.get());
}

void WindowMonitor::Pump() {
    SDL_Event event;
    // The whole queue is emptied before anything is redrawn, so a burst of resize events costs one
    // drawing.
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: closed_ = true; break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                     event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                stale_ = true;
            break;
        case SDL_KEYDOWN: {
            WindowKey key = TranslateKeyDown(event.key.keysym.sym, event.key.keysym.mod);
            switch (key.action) {
            case WindowKey::Action::Key: Push(key.event); break;
            case WindowKey::Action::ToggleFullscreen:
                // Holding the keys down must not flip the mode back and forth; this break leaves
                // only the inner switch.
                if (event.key.repeat) break;
                fullscreen_ = !fullscreen_;
                SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                // The picture's size may have changed during full screen, when FitWindow did
                // nothing.
                if (!fullscreen_) FitWindow();
                stale_ = true;
                break;
            case WindowKey::Action::CyclePhosphor:
                if (event.key.repeat) break;
                phosphor_ = phosphor_ == Phosphor::White   ? Phosphor::Green
                            : phosphor_ == Phosphor::Green ? Phosphor::Amber
                                                           : Phosphor::White;
                // Rendering waits until the queue is empty, so several presses in one batch render
                // once.
                recolour_ = true;
                break;
            case WindowKey::Action::None: break;
            }
            break;
        }
        case SDL_TEXTINPUT:
            if (SDL_GetModState() & KMOD_CTRL) break; // Ctrl+key came as a key press
            // Text that is not a single printable ASCII character gives no event and is dropped.
            if (auto key = TranslateText(event.text.text)) Push(*key);
            break;
        default: break;
        }
    }
    // Clearing shown_ makes this happen once and also blocks the redraws below.
    if (closed_ && shown_) {
        // Closing the window is leaving the program: from now on every key is Escape.
        SDL_HideWindow(window_.get());
        shown_ = false;
    }
    // Present calls Pump again, so the flag is cleared first or the two would call each other
    // without end. Before the first picture the flag simply waits.
    if (recolour_ && shown_ && display_) {
        recolour_ = false;
        stale_ = true;
        Present(*display_);
    } else if (stale_ && shown_) {
        // The picture is unchanged, so the texture is drawn again without rendering.
        Draw();
    }
}

std::optional<uint16_t> WindowMonitor::PollKey() {
    Pump();
    // Comes before the queue, so keys typed before the closing are no longer delivered.
    if (closed_) return kEscapeEvent;
    if (keys_.empty()) return std::nullopt;
    uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
}

} // namespace

// A failed start returns null with the reason in `why`; the half-built monitor is destroyed on
// return.
std::unique_ptr<Monitor> OpenWindowMonitor(const Config &config, std::string *why) {
    auto monitor = std::make_unique<WindowMonitor>(config);
    if (!monitor->Start(why)) return nullptr;
    return monitor;
}

} // namespace pc
