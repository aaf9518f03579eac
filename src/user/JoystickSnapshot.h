// PLACEHOLDER until the joystick reader (InputJoystickClass) is wired into UserInputClass:
// an empty snapshot. Delete this file when InputJoystickClass.h, which defines the real
// JoystickSnapshot, lands; UserInputClass then owns, polls and returns the reader's snapshot.
#pragma once

struct JoystickSnapshot {};
