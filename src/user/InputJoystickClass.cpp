/*
 * Opens every joystick that SDL reports at construction, polls their buttons, axes and hats into a
 * JoystickSnapshot on each Update, and serves bounds-checked reads of that snapshot. The
 * snapshot's records line up one to one with handles_ by device index. This includes devices that
 * failed to open, which keep a null handle and zero counts. Readers elsewhere get copies through
 * the function stored in JoysticksStateSource, and an unset source yields an empty snapshot.
 */
#include "user/InputJoystickClass.h"

#include <SDL.h>

#include <cstdio>
#include <iostream>

namespace {
const char* const kNoState = "NOT STATE";

// The shared index checks of the three getters: the record, or null after the message.
const JoystickRecord* FindElement(const JoystickSnapshot& s, int joystick, int element, int(JoystickRecord::*count),
                                  const char* word) {
  // Both count and records.size() bound the index. A default snapshot has count 0 and no records,
  // so even joystick 0 fails and prints "Joysticks 0 not exist!".
  if (joystick < 0 || joystick >= s.count || joystick >= static_cast<int>(s.records.size())) {
    std::cout << "Joysticks " << joystick << " not exist!" << std::endl;
    return nullptr;
  }
  const JoystickRecord& r = s.records[static_cast<size_t>(joystick)];
  // The member pointer picks which count bounds the element. A device that failed to open keeps
  // all its counts at 0, so every element index on it is rejected.
  if (element < 0 || element >= r.*count) {
    std::cout << word << element << " not exist!" << std::endl;
    return nullptr;
  }
  return &r;
}
}  // namespace

std::string HatStateName(int value) {
  switch (value) {
    case SDL_HAT_CENTERED:
      return "CENTERED";
    case SDL_HAT_UP:
      return "UP";
    case SDL_HAT_RIGHT:
      return "RIGHT";
    case SDL_HAT_RIGHTUP:
      return "RIGHTUP";
    case SDL_HAT_DOWN:
      return "DOWN";
    case SDL_HAT_RIGHTDOWN:
      return "RIGHTDOWN";
    case SDL_HAT_LEFT:
      return "LEFT";
    case SDL_HAT_LEFTUP:
      return "LEFTUP";
    case SDL_HAT_LEFTDOWN:
      return "LEFTDOWN";
    default:
      return kNoState;
  }
}

int JoystickSnapshot::GetAxisState(int joystick, int axis) const {
  const JoystickRecord* r = FindElement(*this, joystick, axis, &JoystickRecord::numAxes, "Axes ");
  return r ? r->axes[static_cast<size_t>(axis)] : 0;
}

bool JoystickSnapshot::GetButtonsState(int joystick, int button) const {
  const JoystickRecord* r = FindElement(*this, joystick, button, &JoystickRecord::numButtons, "Button ");
  return r ? r->buttons[static_cast<size_t>(button)] : false;
}

std::string JoystickSnapshot::GetHatsState(int joystick, int hat) const {
  const JoystickRecord* r = FindElement(*this, joystick, hat, &JoystickRecord::numHats, "Hat ");
  // An empty string marks a failed lookup. It differs from kNoState, which an existing hat reports
  // until it has been polled.
  return r ? r->hats[static_cast<size_t>(hat)] : std::string();
}

InputJoystickClass::InputJoystickClass() {
  std::cout << "\tInputJoystickClass constructor ... " << std::endl;
  SDL_version v;
  SDL_GetVersion(&v);
  std::printf("\tSDL version: %u.%u.%u\n", v.major, v.minor, v.patch);
  // SDL would otherwise turn SIGINT and SIGTERM into events nobody reads, and the player
  // could no longer be stopped by a signal.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) std::printf("\tSDL joystick init failed: %s\n", SDL_GetError());
  // The state is polled; queued joystick events would only pile up.
  SDL_JoystickEventState(SDL_IGNORE);

  const int n = SDL_NumJoysticks();
  std::cout << "\tFound " << n << " joystick(s)" << std::endl;
  count_ = n;
  snapshot_.count = n;
  for (int i = 0; i < n; ++i) {
    // The handle is stored even when null, so handles_[i] and snapshot_.records[i] always refer to
    // the same device.
    SDL_Joystick* joy = SDL_JoystickOpen(i);
    handles_.push_back(joy);
    JoystickRecord r;
    if (joy) {
      std::cout << "\tOpened Joystick " << i << std::endl;
      const char* name = SDL_JoystickName(joy);
      r.name = name ? name : "";
      std::printf("\tName: %s\n", r.name.c_str());
      r.numAxes = SDL_JoystickNumAxes(joy);
      std::printf("\tNumber of Axes: %d\n", r.numAxes);
      r.numButtons = SDL_JoystickNumButtons(joy);
      std::printf("\tNumber of Buttons: %d\n", r.numButtons);
      std::printf("\tNumber of Balls: %d\n", SDL_JoystickNumBalls(joy));
      r.numHats = SDL_JoystickNumHats(joy);
      std::printf("\tNumber of Hats: %d\n", r.numHats);
      // SDL answers -1 for a count it cannot read.
      if (r.numAxes < 0) r.numAxes = 0;
      if (r.numButtons < 0) r.numButtons = 0;
      if (r.numHats < 0) r.numHats = 0;
      // After the clamp above the sizes are non-negative, so the casts to size_t cannot turn -1
      // into a huge size.
      r.axes.assign(static_cast<size_t>(r.numAxes), 0);
      r.buttons.assign(static_cast<size_t>(r.numButtons), false);
      r.hats.assign(static_cast<size_t>(r.numHats), kNoState);
    } else {
      std::cout << "\tCouldn't open Joystick" << std::endl;
    }
    snapshot_.records.push_back(r);
  }
  std::fflush(stdout);
}

InputJoystickClass::~InputJoystickClass() {
  for (SDL_Joystick* joy : handles_)
    if (joy) SDL_JoystickClose(joy);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void InputJoystickClass::Update() {
  // With no joysticks, nothing is polled. count_ is set only in the constructor, so devices
  // plugged in later are never seen.
  if (count_ < 1) return;
  // Because joystick events are ignored, this call is what refreshes SDL's joystick state before
  // the reads below.
  SDL_JoystickUpdate();
  for (size_t i = 0; i < handles_.size(); ++i) {
    SDL_Joystick* joy = handles_[i];
    JoystickRecord& r = snapshot_.records[i];
    if (!joy) continue;
    for (int b = 0; b < r.numButtons; ++b) r.buttons[static_cast<size_t>(b)] = SDL_JoystickGetButton(joy, b) != 0;
    for (int a = 0; a < r.numAxes; ++a) r.axes[static_cast<size_t>(a)] = SDL_JoystickGetAxis(joy, a);
    for (int h = 0; h < r.numHats; ++h) r.hats[static_cast<size_t>(h)] = HatStateName(SDL_JoystickGetHat(joy, h));
  }
}

std::function<JoystickSnapshot()>& JoysticksStateSource() {
  // This is a function-local static built on first use, and it stays empty until an owner assigns
  // it.
  static std::function<JoystickSnapshot()> source;
  return source;
}

JoystickSnapshot CurrentJoysticksState() {
  const auto& source = JoysticksStateSource();
  return source ? source() : JoystickSnapshot();
}
