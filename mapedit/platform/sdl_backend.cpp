#include "mapedit/platform/sdl_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <thread>
#include <vector>

#include "mapedit/platform/machine.h"

namespace qor5 {
namespace {

// SDL's key positions as set-1 scan codes (0 = not a key of the PC keyboard).
std::uint8_t ScanCode(SDL_Scancode s) {
  // SDL numbers the letters alphabetically while set 1 follows the rows of the keyboard, so
  // letters need a table; digits and F1 to F10 run in step and need only an offset.
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
    static const std::uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    return letters[s - SDL_SCANCODE_A];
  }
  // SDL places 0 after 9, as set 1 does, so 1 gives 2 and 0 gives 2 + 9 = 11.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return static_cast<std::uint8_t>(2 + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return static_cast<std::uint8_t>(59 + (s - SDL_SCANCODE_F1));
  switch (s) {
    // Keypad keys share the code of their main-keyboard partner, as do the left and right Ctrl and
    // Alt keys, so the Machine cannot tell them apart.
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 28;
    case SDL_SCANCODE_ESCAPE: return 1;
    case SDL_SCANCODE_BACKSPACE: return 14;
    case SDL_SCANCODE_TAB: return 15;
    case SDL_SCANCODE_SPACE: return 57;
    case SDL_SCANCODE_MINUS: return 12;
    case SDL_SCANCODE_EQUALS: return 13;
    case SDL_SCANCODE_LEFTBRACKET: return 26;
    case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_BACKSLASH: return 43;
    case SDL_SCANCODE_SEMICOLON: return 39;
    case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;
    case SDL_SCANCODE_COMMA: return 51;
    case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: case SDL_SCANCODE_KP_DIVIDE: return 53;
    case SDL_SCANCODE_CAPSLOCK: return 58;
    case SDL_SCANCODE_F11: return 87;
    case SDL_SCANCODE_F12: return 88;
    case SDL_SCANCODE_PRINTSCREEN: case SDL_SCANCODE_KP_MULTIPLY: return 55;
    case SDL_SCANCODE_SCROLLLOCK: return 70;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 69;
    case SDL_SCANCODE_INSERT: case SDL_SCANCODE_KP_0: return 82;
    case SDL_SCANCODE_HOME: case SDL_SCANCODE_KP_7: return 71;
    case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_KP_9: return 73;
    case SDL_SCANCODE_DELETE: case SDL_SCANCODE_KP_PERIOD: return 83;
    case SDL_SCANCODE_END: case SDL_SCANCODE_KP_1: return 79;
    case SDL_SCANCODE_PAGEDOWN: case SDL_SCANCODE_KP_3: return 81;
    case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_KP_6: return 77;
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_KP_4: return 75;
    case SDL_SCANCODE_DOWN: case SDL_SCANCODE_KP_2: return 80;
    case SDL_SCANCODE_UP: case SDL_SCANCODE_KP_8: return 72;
    case SDL_SCANCODE_KP_5: return 76;
    case SDL_SCANCODE_KP_MINUS: return 74;
    case SDL_SCANCODE_KP_PLUS: return 78;
    case SDL_SCANCODE_NONUSBACKSLASH: return 86;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 29;
    case SDL_SCANCODE_LSHIFT: return 42;
    case SDL_SCANCODE_RSHIFT: return 54;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 56;
    default: return 0;
  }
}

// SDL and the sound libraries under it print their complaints (no sound card, no runtime
// folder) on standard error while they start and stop; the editor reports what matters
// itself, so standard error is sent to /dev/null for that time.
class QuietStandardError {
 public:
  // Flushing first sends text already buffered to the real standard error. Descriptor 2 is
  // redirected only when a copy of it was saved, because otherwise it could not be restored; this
  // affects the whole process, not just SDL.
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    // Anything still buffered has to go to /dev/null before descriptor 2 is put back, or it would
    // appear after all.
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
  }
  // A copy would restore and close the same saved descriptor a second time.
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

// Video drivers that show nothing: with one of them there is no display to run in.
bool ShowsNothing(const char* driver) {
  // A null driver counts as an empty name and matches neither, so when this returns true the
  // driver string is not null and Open can put it in its message.
  std::string_view d = driver ? driver : "";
  return d == "offscreen" || d == "dummy";
}

// Everything is drawn onto a 640 x 480 logical screen, so every mode fills the same 4:3
// area of the window whatever its own pixel size.
constexpr int kLogicalWidth = 640;
constexpr int kLogicalHeight = 480;

class SdlBackend : public Backend {
 public:
  // The wall clock is read once, for the time of day at the start; elapsed time comes from the
  // steady clock, which does not jump when the system time is changed. A start at 14:05:30 gives
  // 50730000 ms.
  SdlBackend() : start_(std::chrono::steady_clock::now()) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    startOfDayMs_ = (static_cast<std::uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1000;
  }

  // On failure whyNot holds the reason, and whatever was already created is left for the
  // destructor to free.
  bool Open(std::string& whyNot) {
    QuietStandardError quiet;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      whyNot = SDL_GetError();
      return false;
    }
    // SDL_Init can succeed with a driver that has no visible output, so success alone does not
    // prove there is a display.
    if (const char* driver = SDL_GetCurrentVideoDriver(); ShowsNothing(driver)) {
      whyNot = std::string("SDL has only its ") + driver + " video driver";
      return false;
    }
    // SDL reads this hint when a texture is created, so it is set before the first Present. "0"
    // selects nearest-pixel scaling, which keeps pixel edges hard.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    window_ = SDL_CreateWindow("QOR5", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      whyNot = SDL_GetError();
      return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      whyNot = SDL_GetError();
      return false;
    }
    // This also makes SDL report mouse positions in logical coordinates, which ToFrame relies on.
    SDL_RenderSetLogicalSize(renderer_, kLogicalWidth, kLogicalHeight);
    SDL_ShowCursor(SDL_DISABLE);
    // Failure here is not passed on: without a sound device the program runs silently.
    OpenAudio();
    return true;
  }

  ~SdlBackend() override {
    QuietStandardError quiet;
    // The audio device goes first, so the callback is finished before the object it uses
    // disappears. Texture, renderer and window follow in the reverse order of their creation, and
    // the null checks cover an Open that stopped half way.
    if (audio_) SDL_CloseAudioDevice(audio_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  std::uint64_t Now() const override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
  }

  std::uint64_t StartTimeOfDayMs() const override { return startOfDayMs_; }

  void Poll(Machine& machine, std::uint64_t waitingFor) override {
    std::uint64_t now = Now();
    if (!pumped_ || now - lastPump_ >= 1000) {
      Pump(machine);
      lastPump_ = now;
      pumped_ = true;
    }
    if (!presented_ || now - lastPresent_ >= 16000) {
      PresentIfChanged(machine);
      lastPresent_ = now;
    }
    if (waitingFor > now) {
      std::this_thread::sleep_for(std::chrono::microseconds(std::min<std::uint64_t>(waitingFor - now, 2000)));
      return;
    }
    // A program that polls in a tight loop is waiting for something: let the processor rest
    // a little when it asks more than a few hundred times within a millisecond.
    if (now - windowStart_ >= 1000) {
      windowStart_ = now;
      pollsInWindow_ = 0;
    }
    if (++pollsInWindow_ > 200) {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      pollsInWindow_ = 0;
      windowStart_ = Now();
    }
  }

  // Nothing to do for the program: the picture is brought up to date, then the window's
  // events are waited for (the process sleeps) until one comes or `until`.
  void Idle(Machine& machine, std::uint64_t until) override {
    PresentIfChanged(machine);
    lastPresent_ = Now();
    if (Pump(machine)) return;
    std::uint64_t now = Now();
    if (until <= now) return;
    // Whole milliseconds, at least one: a shorter rest is not worth waking up for.
    const auto ms = static_cast<int>(std::min<std::uint64_t>((until - now + 999) / 1000, 60000));
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, ms) == 1) Handle(machine, e);
    Pump(machine);
    lastPump_ = Now();
  }

  void SoundChanged(std::uint32_t hz) override {
    frequency_.store(hz);
    // A silent speaker lets the sound device rest.
    if (audio_) SDL_PauseAudioDevice(audio_, hz == 0 ? 1 : 0);
  }

  void TitleChanged(const std::string& title) override { SDL_SetWindowTitle(window_, title.c_str()); }

  void PointerMoved(int x, int y) override {
    // Until the first Present there is no frame size to scale by, and dividing by it would fail.
    if (frameWidth_ <= 0 || frameHeight_ <= 0) return;
    int wx = 0, wy = 0;
    // Goes from frame to logical to window coordinates: in a 320 x 200 frame the point 160, 100
    // becomes 320, 240, the middle of the logical screen.
    SDL_RenderLogicalToWindow(renderer_, static_cast<float>(x) * kLogicalWidth / frameWidth_,
                              static_cast<float>(y) * kLogicalHeight / frameHeight_, &wx, &wy);
    SDL_WarpMouseInWindow(window_, wx, wy);
  }

 private:
  void OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlBackend::FillAudio;
    want.userdata = this;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_) return;
    sampleRate_ = have.freq > 0 ? have.freq : 44100;
  }

  // Runs on SDL's audio thread. The length is in bytes, two for each sample, and the frequency is
  // read once so that one buffer has one pitch.
  static void FillAudio(void* self, Uint8* stream, int length) {
    auto* b = static_cast<SdlBackend*>(self);
    auto* out = reinterpret_cast<Sint16*>(stream);
    int samples = length / 2;
    std::uint32_t hz = b->frequency_.load();
    for (int i = 0; i < samples; ++i) {
      if (hz == 0) {
        out[i] = 0;
        continue;
      }
      // phase_ is the position within one wave, from 0 to 1, and carries over between buffers so
      // the wave does not jump. At 441 Hz and 44100 samples a second each step is 0.01, giving
      // about 50 samples high and 50 low.
      b->phase_ += static_cast<double>(hz) / b->sampleRate_;
      if (b->phase_ >= 1.0) b->phase_ -= static_cast<int>(b->phase_);
      out[i] = b->phase_ < 0.5 ? 2500 : -2500;
    }
  }

  void ToFrame(Machine& machine, int lx, int ly, int& x, int& y) const {
    const Display& d = machine.display();
    // Positions beside the picture can lie outside the logical screen, hence the clamp. In a
    // 320-wide mode 639 becomes 639 * 320 / 640 = 319, the last column.
    x = std::clamp(lx, 0, kLogicalWidth - 1) * d.width() / kLogicalWidth;
    y = std::clamp(ly, 0, kLogicalHeight - 1) * d.height() / kLogicalHeight;
  }

  static int ButtonBit(Uint8 button) {
    switch (button) {
      case SDL_BUTTON_LEFT: return MouseDriver::kLeft;
      case SDL_BUTTON_RIGHT: return MouseDriver::kRight;
      case SDL_BUTTON_MIDDLE: return MouseDriver::kMiddle;
      default: return 0;
    }
  }

  // Hands every waiting event to the machine; true when there was one.
  bool Pump(Machine& machine) {
    bool any = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      Handle(machine, e);
      any = true;
    }
    return any;
  }

  void Handle(Machine& machine, const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        throw PlatformStop(1, "QOR5: the window was closed");
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // The virtual keyboard makes its own repeats; the machine queues the transitions,
        // so however quick a tap is, the program sees it.
        if (e.key.repeat) break;
        if (std::uint8_t code = ScanCode(e.key.keysym.scancode)) machine.KeyEvent(code, e.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEMOTION: {
        int x, y;
        ToFrame(machine, e.motion.x, e.motion.y, x, y);
        machine.MouseMoveTo(x, y);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int x, y;
        ToFrame(machine, e.button.x, e.button.y, x, y);
        machine.MouseMoveTo(x, y);
        // The machine holds a release back until the program has seen the press.
        if (int bit = ButtonBit(e.button.button)) machine.MouseButton(bit, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEWHEEL: {
        // SDL counts away from the user as positive; the wheel driver counts towards.
        const int flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        machine.MouseWheel(flip * e.wheel.x, -flip * e.wheel.y);
        break;
      }
      case SDL_WINDOWEVENT:
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // Shown, exposed, moved, resized, restored or a renderer that lost its picture: the
        // picture is presented again whether or not the program changed it.
        presented_ = false;
        break;
      default:
        break;
    }
  }

  // Presents the picture when it differs from the one on the window (or the window needs it
  // again); telling is a copy of the display memory, so a still picture costs next to nothing.
  void PresentIfChanged(Machine& machine) {
    machine.display().VisibleState(state_);
    const MouseDriver* mouse = machine.mouse();
    const int pointer[3] = {mouse && mouse->visible() ? 1 : 0, mouse ? mouse->x() : 0, mouse ? mouse->y() : 0};
    const auto* p = reinterpret_cast<const std::uint8_t*>(pointer);
    state_.insert(state_.end(), p, p + sizeof pointer);
    if (presented_ && state_ == shownState_) return;
    Present(machine);
    shownState_.swap(state_);
    presented_ = true;
  }

  void Present(Machine& machine) {
    machine.Render(frame_);
    // A change of video mode can change the frame size, and a texture cannot be resized, so a new
    // one is made.
    if (!texture_ || frame_.width != frameWidth_ || frame_.height != frameHeight_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame_.width,
                                   frame_.height);
      frameWidth_ = frame_.width;
      frameHeight_ = frame_.height;
      // With texture_ null the next Present tries again.
      if (!texture_) return;
    }
    FrameToArgb(frame_, pixels_);
    // The last argument is the length of a row in bytes, four for each ARGB pixel.
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), frame_.width * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // Without rectangles the texture is stretched over the whole logical screen, so a 320 x 200
    // frame also fills the 4:3 area.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  std::chrono::steady_clock::time_point start_;
  std::uint64_t startOfDayMs_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int frameWidth_ = 0, frameHeight_ = 0;
  Frame frame_;
  std::vector<std::uint32_t> pixels_;
  SDL_AudioDeviceID audio_ = 0;
  int sampleRate_ = 44100;
  std::atomic<std::uint32_t> frequency_{0};
  double phase_ = 0;
  bool pumped_ = false, presented_ = false;
  std::uint64_t lastPump_ = 0, lastPresent_ = 0, windowStart_ = 0;
  int pollsInWindow_ = 0;
  std::vector<std::uint8_t> state_, shownState_;  // what the picture depends on: now, shown
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(std::string& whyNot) {
  auto backend = std::make_unique<SdlBackend>();
  // Returning null destroys the backend, and its destructor frees whatever Open had created.
  if (!backend->Open(whyNot)) return nullptr;
  return backend;
}

}  // namespace qor5
