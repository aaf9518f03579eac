#include "lua/ManagerClass.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <locale>
#include <memory>
#include <osg/Timer>
#include <sstream>
#include <utility>

#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/SceneClass.h"
#include "Scene/Text/InterfaceForText.h"
#include "base/ConfigureClass.h"
#include "host/Interpritator.h"
#include "lua/BuildInfo.h"
#include "lua/RtiDispatch.h"
#include "lua/ScormClass.h"
#include "lua/ScriptApi.h"
#include "lua/Statics.h"
#include "lua/TinCanClass.h"
#include "os/DisplayLoss.h"
#include "os/Os.h"
#include "os/StopRequest.h"
#include "user/UserClass.h"

ConfigureClass* ManagerClass::configure = nullptr;
ScormClass* ManagerClass::scorm = nullptr;
TinCanClass* ManagerClass::tinCan = nullptr;
SceneClass* ManagerClass::scene = nullptr;
UserClass* ManagerClass::user = nullptr;

namespace {

// The owners of the long-lived objects of a run; ManagerClass's pointers are views of them.
// The holder is left to the end of the process on purpose: a fatal report or a lost display
// ends it from inside a frame, and tearing the window or the sound device down from an exit
// handler then can hang on what that frame holds. Shutdown releases them in order.
struct RunObjects {
  std::unique_ptr<ConfigureClass> configure;
  std::unique_ptr<ScormClass> scorm;
  std::unique_ptr<TinCanClass> tinCan;
  std::unique_ptr<SceneClass> scene;
  std::unique_ptr<UserClass> user;
};

RunObjects& Owned() {
  static RunObjects* const objects = new RunObjects;
  return *objects;
}

// Makes the object its owner holds and answers the view.
template <class T, class... Args>
T* Make(std::unique_ptr<T>& owner, Args&&... args) {
  owner = std::make_unique<T>(std::forward<Args>(args)...);
  return owner.get();
}

// Destroys the object, then empties its view.
template <class T>
void Release(std::unique_ptr<T>& owner, T*& view) {
  owner.reset();
  view = nullptr;
}

}  // namespace

namespace {
const char* const kStartScript = "./start.lua";
const char* const kRtiVersion = "CERTI_3.5.1";
// The exit status of a lost display, Xlib's own, as callers have always seen it.
const int kDisplayLostCode = 1;
// How long a record written from a drawing thread waits for a script call that is setting a value.
const std::chrono::milliseconds kRecordWait{1000};
bool gNextLevel = false;
bool gReload = false;

const char* GlText(GLenum name) {
  const GLubyte* s = glGetString(name);
  return s ? reinterpret_cast<const char*>(s) : "";
}

// A script of the frame that fails ends the player: its two lines, then code 3.
[[noreturn]] void EndOnScriptFailure(lua_State* L) {
  Interpritator::PrintScriptFailure(L, "Error run script");
  std::exit(3);
}

double Seconds(osg::Timer_t from, osg::Timer_t to) { return osg::Timer::instance()->delta_s(from, to); }

// The "Please wait" notice of a level switch: made, one user update, unmade, never drawn.
void ShowReloadNotice() {
  UserClass* user = ManagerClass::user;
  if (user->GetWindowWidth() <= 0 || user->GetWindowHeight() <= 0) return;
  SceneClass* scene = ManagerClass::scene;
  InterfaceForText* texts = scene ? scene->Texts() : nullptr;
  if (!texts) return;
  const float width = static_cast<float>(user->GetWindowWidth());
  const float height = static_cast<float>(user->GetWindowHeight());
  const std::string name = "__ReloadText";
  texts->AddTextObject(name, "Please wait");
  scene->Graphic()->RConnectObjectTo(name, "HUD");
  texts->SetTextFont(name, "arial.ttf");
  texts->SetTextSize(name, 320000.0f / width);
  texts->SetTextColor(name, 1.0f, 1.0f, 1.0f, 1.0f);
  scene->Graphic()->RSetPosition(name, 1120000.0f / width, 720000.0f / height, 0.0f);
  user->Update();
  scene->Graphic()->UnloadObject(name);
}
}  // namespace

uint32_t ManagerClass::StartTick() { return Statics::startTick; }

void ManagerClass::RequestNextLevel(const std::string& path) {
  Statics::nextLevelPath = path;
  gNextLevel = true;
}

bool IsWow64() { return Platform::IsWow64(); }

void SystemReport(int& argc, char** argv) {
  const Platform::OsVersionInfo v = Platform::OsVersion();
  std::cout << std::endl;
  std::cout << "OS MajorVersion: " << v.major << std::endl;
  std::cout << "OS MinorVersion: " << v.minor << std::endl;
  std::cout << "Is 64 bit exe" << std::endl;
  std::cout << (IsWow64() ? "IsWow64" : "Is NOT Wow64") << std::endl;
  std::cout << std::endl;

  glutInit(&argc, argv);
  glutInitWindowSize(1, 1);
  glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
  const int window = glutCreateWindow("test");
  glutHideWindow();
  std::fflush(stdout);
  std::printf("VERSION=%s\nVENDOR=%s\nRENDERER=%s\n", GlText(GL_VERSION), GlText(GL_VENDOR), GlText(GL_RENDERER));
  std::fflush(stdout);
  glutDestroyWindow(window);

  std::cout << std::endl;
  std::cout << "CPU Type: " << Platform::CpuBrand() << std::endl;
  std::cout << "Number of Cores: " << Platform::LogicalCpuCount() << std::endl;
  std::cout << "Total System Memory: " << (Platform::TotalPhysicalMemory() >> 20) << "MB" << std::endl;
  std::cout << std::endl;
}

void SetupLocale() {
  std::cout << "The initial locale is: " << std::locale().name() << std::endl;
  // Installing the classic locale resets every C category; LC_CTYPE must keep its value.
  const char* ctypeNow = std::setlocale(LC_CTYPE, nullptr);
  const std::string ctype = ctypeNow ? ctypeNow : "C";
  std::locale::global(std::locale::classic());
  std::setlocale(LC_CTYPE, ctype.c_str());
  std::setlocale(LC_COLLATE, "C");
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_MONETARY, "C");
  std::setlocale(LC_TIME, "C");
  std::cout << "Change locale to: " << std::locale().name() << std::endl;
}

void CenterCursor() {
  UserClass* user = ManagerClass::user;
  if (!user) return;
  const int w = user->GetWindowWidth();
  const int h = user->GetWindowHeight();
  if (w <= 0 || h <= 0) return;
  Platform::WarpPointerOnScreen(w / 2, h / 2);
}

int ManagerClass::Main(int argc, char** argv) {
  std::cout << Statics::banner << std::endl;
  std::cout << "Build " << BuildDate() << " " << BuildTime() << std::endl;
  std::cout << std::endl;
  std::cout << "RTI_VERSION = " << kRtiVersion << std::endl;
  SystemReport(argc, argv);

  {
    std::ifstream probe(Platform::ResolveContentPath(kStartScript));
    if (!probe.is_open()) {
      std::cout << "not found start script file. exit." << std::endl;
      return 0;
    }
  }

  SetupLocale();
  configure = Make(Owned().configure);
  scorm = Make(Owned().scorm);
  scorm->ReadInput();
  tinCan = Make(Owned().tinCan);

  Init();
  Run();
  Shutdown();
  return 0;
}

void ManagerClass::Init() {
  scene = Make(Owned().scene, configure);
  user = Make(Owned().user, configure, nullptr);
  scene->GenerateSources();
  const int height = user->GetWindowHeight();
  const int width = user->GetWindowWidth();
  scene->CreateHUD(width, height);
  user->SetSceneRoot(scene->GetTopGroup());
  user->SetUserFocus(configure->GetFloat("#Focus"));
  CenterCursor();
  user->SetUserHold(true, true, true);
  user->SetUserPositionAndRotation(0, 0, 30, 90, 0, 0);
  Interpritator::SetFunctionRegistrar(RegisterLuaFunctions);
  Interpritator::SetWindowSizeSource(
      [] { return std::make_pair(ManagerClass::user->GetWindowWidth(), ManagerClass::user->GetWindowHeight()); });
  Interpritator::CreateLuaState();
  Interpritator::LUAinit2(kStartScript);
  user->ClearInputReady();
}

void ManagerClass::Run() {
  // A stop request (SIGTERM, SIGINT) ends the loop like a window close, so the shutdown still
  // writes the learning records.
  while (user->IsRunning() && !Platform::StopRequested()) Frame();
}

std::string StatisticsText(size_t cacheSize, size_t voices, size_t usedSources, const double d[9]) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << std::fixed << std::showpoint << std::setprecision(3) << std::setfill('0');
  s << "CASHE size=      : " << std::setw(8) << cacheSize << std::endl;
  s << "VirtualVoices=   : " << std::setw(8) << voices << " (" << usedSources << ")" << std::endl;
  double sum = 0;
  for (int i = 0; i < 9; ++i) sum += d[i];
  const char* const labels[8] = {
      "UserInput_T      : ", "UserCalc_T       : ", "Rendering_T      : ", "UpdateAudio_T    : ",
      "scene_T          : ", "UserLuaEvents_T  : ", "RTI_T            : ", "Timers_T         : "};
  const int which[8] = {0, 1, 2, 3, 4, 5, 6, 8};  // the UserData refresh has no line of its own
  for (int i = 0; i < 8; ++i) {
    // A pass too short to measure shows zeros rather than NaN.
    const double share = sum > 0 ? 100.0 * d[which[i]] / sum : 0.0;
    s << labels[i] << std::setw(8) << share << std::endl;
  }
  return s.str();
}

void ManagerClass::Frame() {
  if (gNextLevel) {
    gNextLevel = false;
    gReload = true;
    ShowReloadNotice();
  }
  if (gReload) {
    gReload = false;
    Interpritator::ReplaceLuaState();
    const std::string path = Statics::nextLevelPath;
    Interpritator::LUAinit2(path);
    std::cout << "Reload script...ok" << std::endl;
    user->ClearInputReady();
  }

  user->Update();
  user->Frame();
  double d[9];
  user->GetDurations(d[0], d[1], d[2], d[3]);

  osg::Timer* timer = osg::Timer::instance();
  osg::Timer_t t0 = timer->tick();
  scene->Update(user->X(), user->Y(), user->Z());
  osg::Timer_t t1 = timer->tick();
  d[4] = Seconds(t0, t1);

  Interpritator::Interpretation(user->GetHandsEvents());
  Interpritator::Interpretation(user->GetFootEvents());
  Interpritator::Interpretation(user->GetKeyEvents());
  osg::Timer_t t2 = timer->tick();
  d[5] = Seconds(t1, t2);

  DispatchRTIEvents();
  osg::Timer_t t3 = timer->tick();
  d[6] = Seconds(t2, t3);

  lua_State* L = Interpritator::State();
  Interpritator::PassData pass;
  pass.currentObjectName = user->GetCurrentObjectName();
  user->GetCurrentObjectWorldCoord(pass.world[0], pass.world[1], pass.world[2]);
  user->GetCurrentObjectLocalCoord(pass.local[0], pass.local[1], pass.local[2]);
  pass.headYaw = user->HeadYaw();
  pass.headPitch = user->HeadPitch();
  pass.headRoll = user->HeadRoll();
  pass.x = user->X();
  pass.y = user->Y();
  pass.z = user->Z();
  if (Interpritator::WriteUserDataPass(L, pass) != LUA_OK) EndOnScriptFailure(L);
  osg::Timer_t t4 = timer->tick();
  d[7] = Seconds(t3, t4);

  for (const char* name : {"LocalTimers", "MainTimer", "STDLib_Timer"}) {
    if (Interpritator::CallOptionalGlobal(L, name) != LUA_OK) EndOnScriptFailure(L);
  }
  osg::Timer_t t5 = timer->tick();
  d[8] = Seconds(t4, t5);

  user->UpdateDiagnosticsText(
      StatisticsText(scene->GetCacheSize(), scene->GetVirtualVoiceCount(), scene->GetUsedSourceCount(), d), true);
}

void ManagerClass::EndUnexpected(const char* what) {
  std::cout << "Unexpected error: " << (what ? what : "unknown error") << std::endl;
  std::exit(1);
}

// The original player hung here or ended without the record; the record needs no display, so
// it is written whenever no script call holds its values.
void ManagerClass::DisplayLost(const std::string& display) {
  std::cout << "Error: lost the connection to the display " << display << ", the player ends" << std::endl;
  if (scorm) scorm->GetOutputPathWithin(kRecordWait);
  Platform::EndProcessNow(kDisplayLostCode);
}

void ManagerClass::Shutdown() {
  std::cout << "Destructor ManagerClass" << std::endl;
  Interpritator::CloseLuaState();
  RemoveAllProxies();
  Release(Owned().scene, scene);
  Release(Owned().user, user);
  Release(Owned().configure, configure);
  scorm->GetOutputPath();
  Release(Owned().scorm, scorm);
  Release(Owned().tinCan, tinCan);
  std::cout << "bye." << std::endl;
}
