// Joysticks through SDL's joystick subsystem: every device present at start is opened, all are
// polled once per frame, and readers get a copy of the latest state.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct _SDL_Joystick;

// One joystick's latest state.
struct JoystickRecord {
  std::string name;  // empty when the joystick could not be opened
  int numAxes = 0;
  int numButtons = 0;
  int numHats = 0;
  std::vector<bool> buttons;      // true = pressed
  std::vector<std::string> hats;  // "NOT STATE" until polled
  std::vector<int> axes;          // -32768 .. 32767
};

// Every joystick's state, in device order; copied by value to each reader.
struct JoystickSnapshot {
  int count = 0;
  std::vector<JoystickRecord> records;

  // Out-of-range indices (negative ones too) print a line and give 0, false or "".
  int GetAxisState(int joystick, int axis) const;
  bool GetButtonsState(int joystick, int button) const;
  std::string GetHatsState(int joystick, int hat) const;
};

// The name of an SDL hat value ("CENTERED", "LEFTUP", ...), "NOT STATE" for any other value.
std::string HatStateName(int value);

class InputJoystickClass {
 public:
  InputJoystickClass();
  ~InputJoystickClass();
  InputJoystickClass(const InputJoystickClass&) = delete;
  InputJoystickClass& operator=(const InputJoystickClass&) = delete;

  // Polls every joystick into the snapshot; once per frame.
  void Update();
  JoystickSnapshot GetSnapshot() const { return snapshot_; }

 private:
  int count_ = 0;
  std::vector<_SDL_Joystick*> handles_;
  JoystickSnapshot snapshot_;
};

// Where the script's joystick functions read the joysticks: whoever owns the joystick object
// sets this (and clears it before the object goes). Unset, every read is an empty snapshot.
std::function<JoystickSnapshot()>& JoysticksStateSource();
// A fresh copy through that source.
JoystickSnapshot CurrentJoysticksState();
