// The sound device and the one OpenAL context every sound of the player plays in; the
// master volume and the listener at the trainee's head.
#pragma once

#include <AL/alc.h>

class ConfigureClass;

class OutputAudioClass {
 public:
  explicit OutputAudioClass(ConfigureClass* config);
  ~OutputAudioClass();

  void UpdateListener(float x, float y, float z, float yaw, float pitch, float roll);
  bool ReportALCError();
  bool ReportALError();
  bool Disabled() const { return disabled_; }

 private:
  void Open(ConfigureClass* config);

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  bool disabled_ = false;
};
