// The application core: start-up, the frame loop and the shutdown, around the process-wide
// pointers to the long-lived objects. It has no instances.
#pragma once

#include <cstdint>
#include <string>

class ConfigureClass;
class ScormClass;
class TinCanClass;
class SceneClass;
class UserClass;

class ManagerClass {
 public:
  ManagerClass() = delete;

  // The whole program after XInitThreads: banner, report, start, loop, shutdown.
  static int Main(int argc, char** argv);
  // The end of an error nothing else knows (its text, null when it has none): one line, code 1.
  [[noreturn]] static void EndUnexpected(const char* what);
  // The display went away (on whichever thread found it): one line, the learning record when
  // its values are free (it needs no display), code 1.
  [[noreturn]] static void DisplayLost(const std::string& display);

  static void Init();
  static void Run();
  static void Frame();
  // The orderly shutdown (once, after the loop).
  static void Shutdown();

  // The long-lived objects of the run, in start-up order; null before it and after Shutdown.
  // The run owns them (ManagerClass.cpp); these are views for the rest of the player.
  static ConfigureClass* configure;
  static ScormClass* scorm;
  static TinCanClass* tinCan;
  static SceneClass* scene;
  static UserClass* user;

  // NextLevel: the switch happens at the start of the next pass.
  static void RequestNextLevel(const std::string& path);
  static uint32_t StartTick();
  // homedrive followed by homepath; prints a message when either is missing.
  static std::string GetHomeDir();
};

void SystemReport(int& argc, char** argv);
void SetupLocale();
void CenterCursor();
bool IsWow64();

// The statistics text of one pass: cache size, living sounds, used pool sources and the nine
// durations (input, calculation, view matrix, listener, scene, events, HLA, UserData, timers).
std::string StatisticsText(size_t cacheSize, size_t voices, size_t usedSources, const double durations[9]);
