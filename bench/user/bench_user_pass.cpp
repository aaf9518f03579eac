// One pass of the trainee rig (input, pointer pick, head, walking foot, view matrix, listener,
// then the viewer frame) against a bare viewer frame of the same scene, and the share of the
// pass spent in the rig's calculation block (the foot's and the hands' intersection tests).
// Needs an X display (DISPLAY).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osgViewer/Viewer>
#include <string>

#include "RatioReporter.h"
#include "base/ConfigureClass.h"
#include "user/UserClass.h"

namespace {
const char* const kConfig =
    "#windowed 1\n#window.left 0\n#window.top 0\n#window.width 800\n#window.height 600\n#MasterVolume 0\n";

osg::ref_ptr<osg::MatrixTransform> Box(const std::string& name, const osg::Vec3& centre, const osg::Vec3& size) {
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(new osg::ShapeDrawable(new osg::Box(centre, size.x(), size.y(), size.z())));
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  t->setName(name);
  t->addChild(geode.get());
  return t;
}

// A floor with a grid of crates, plus the system nodes the rig needs.
osg::ref_ptr<osg::Group> Scene() {
  osg::ref_ptr<osg::Group> top = new osg::Group;
  osg::ref_ptr<osg::MatrixTransform> hud3d = new osg::MatrixTransform;
  hud3d->setName("HUD3D");
  top->addChild(hud3d.get());
  top->addChild(Box("Sphere01", osg::Vec3(), osg::Vec3(1, 1, 1)));
  top->addChild(Box("Floor", osg::Vec3(0, 0, -5), osg::Vec3(20000, 20000, 10)));
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j)
      top->addChild(Box("Crate" + std::to_string(i * 20 + j), osg::Vec3(-1000 + i * 100.f, 200 + j * 100.f, 10),
                        osg::Vec3(20, 20, 20)));
  return top;
}

std::string ConfigFile() {
  char dir[] = "/tmp/dravik-bench-XXXXXX";
  const std::string folder = mkdtemp(dir);
  std::ofstream(folder + "/configure.cfg") << kConfig;
  return folder;
}

void BM_BareFrame(benchmark::State& state) {
  osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer;
  viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);  // as the player runs by default
  viewer->setUpViewInWindow(0, 0, 800, 600);
  viewer->setSceneData(Scene().get());
  viewer->getCamera()->setViewMatrixAsLookAt(osg::Vec3d(0, 0, 37), osg::Vec3d(0, 100, 37), osg::Vec3d(0, 0, 1));
  viewer->getCamera()->setProjectionMatrixAsPerspective(60, 800.0 / 600.0, 0.3, 5000);
  viewer->realize();
  for (auto _ : state) viewer->frame();
}

void BM_UserPass(benchmark::State& state) {
  const std::string folder = ConfigFile();
  ConfigureClass config(folder + "/configure.cfg", folder + "/none");
  UserClass user(&config);
  user.SetSceneRoot(Scene());
  user.SetUserFocus(60);
  user.SetUserHold(true, true, true);
  user.SetUserPositionAndRotation(0, 0, 37, 0, 0, 0);
  osgViewer::ViewerBase::Windows windows;
  user.GetViewer()->getWindows(windows);
  osgGA::EventQueue* queue = windows.at(0)->getEventQueue();
  queue->keyPress('w');                  // held for the whole run: the trainee walks
  queue->mouseButtonPress(400, 300, 3);  // the pointer: every pass picks
  queue->mouseButtonRelease(400, 300, 3);
  user.Update();
  user.Frame();
  double calc = 0, total = 0;
  for (auto _ : state) {
    const osg::Timer_t t0 = osg::Timer::instance()->tick();
    user.Update();
    user.Frame();
    user.GetHandsEvents();
    user.GetFootEvents();
    user.GetKeyEvents();
    total += osg::Timer::instance()->delta_s(t0, osg::Timer::instance()->tick());
    double in, c, view, audio;
    user.GetDurations(in, c, view, audio);
    calc += c;
  }
  state.counters["calc_share_percent"] = total > 0 ? 100.0 * calc / total : 0.0;
}

BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_UserPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints the ratio of the two after the usual table.
class UserPassReporter : public RatioReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    const char* const bare = "BM_BareFrame";
    const char* const pass = "BM_UserPass";
    // The software renderer makes wall time noisy; the main thread's CPU time is steadier.
    if (times[bare] > 0 && cpuTimes[bare] > 0)
      std::printf("ratio user pass / bare frame: %.2f (wall), %.2f (main-thread CPU)\n", times[pass] / times[bare],
                  cpuTimes[pass] / cpuTimes[bare]);
  }
};
}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::printf("bench_user_pass needs an X display (DISPLAY)\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  UserPassReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
