// The plainest program doing what a simulation asks of the player in the whole-player
// benchmark: one osgViewer window of the player's size and place, the player's camera, the
// same model moved the same way each frame, nothing else. Also writes that model.
//   bare_viewer --write-boxes FILE N        a model of N named transforms, each with a box
//   bare_viewer [--model FILE] [--move N] [--skip S] [--passes P] [--width W] [--height H]
//               prints "ms per pass: X" for P frames after S
//   bare_viewer --model FILE --frames 2     start-up: load, open the window, draw, end
//   --label                                 also draws one text label the way the player's
//                                           diagnostics overlay does (its cost alone)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osg/Timer>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>
#include <osgText/Text>
#include <osgViewer/Viewer>
#include <string>
#include <vector>

namespace {

// The player's start pose (x, y, z, yaw, pitch, roll in degrees) and its view matrix rule.
const float kPose[6] = {0, 0, 30, 90, 0, 0};
const float kPi = 3.1415927f;

float Rad(float deg) { return deg * kPi / 180.0f; }

osg::Matrixd PlayerViewMatrix() {
  const osg::Matrixd world =
      osg::Matrixd::rotate(Rad(kPose[5]), osg::Y_AXIS) * osg::Matrixd::rotate(Rad(kPose[4]), osg::X_AXIS) *
      osg::Matrixd::rotate(Rad(360.0f - kPose[3]), osg::Z_AXIS) * osg::Matrixd::translate(kPose[0], kPose[1], kPose[2]);
  return osg::Matrixd::inverse(world) * osg::Matrixd::rotate(-1.57f, osg::X_AXIS);
}

// A grid of boxes standing across the view of the start pose (which looks along +x).
bool WriteBoxes(const char* file, int count) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  const int columns = 40;
  for (int i = 0; i < count; ++i) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 6.0f)));
    osg::ref_ptr<osg::MatrixTransform> mt = new osg::MatrixTransform;
    mt->setName("Obj" + std::to_string(i));
    mt->setMatrix(osg::Matrixd::translate(300, -195 + 10 * (i % columns), 30 - 120 + 10 * (i / columns)));
    mt->addChild(geode.get());
    root->addChild(mt.get());
  }
  return osgDB::writeNodeFile(*root, file);
}

// A post-render camera with one text label, as the player's diagnostics overlay.
osg::ref_ptr<osg::Camera> Label(int width, int height) {
  osg::ref_ptr<osgText::Text> text = new osgText::Text;
  text->setDataVariance(osg::Object::DYNAMIC);
  text->setFontResolution(14, 14);
  text->setCharacterSize(height * 28.0f / 1200.0f);
  text->setFont("fonts/verdana.ttf");
  text->setColor(osg::Vec4(1, 0, 0, 1));
  text->setText("\n\nDEVELOP MODE\n\nfps: 0\n");
  text->setPosition(osg::Vec3(0.7f * width, 0.45f * height, 0));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  geode->getOrCreateStateSet()->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
  geode->addDrawable(text.get());
  osg::ref_ptr<osg::Camera> camera = new osg::Camera;
  camera->setProjectionMatrix(osg::Matrixd::ortho2D(0, width, 0, height));
  camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
  camera->setClearMask(GL_DEPTH_BUFFER_BIT);
  camera->setRenderOrder(osg::Camera::POST_RENDER);
  camera->addChild(geode.get());
  return camera;
}

bool Flag(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return true;
  return false;
}

const char* Arg(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write-boxes") == 0) return WriteBoxes(argv[2], std::atoi(argv[3])) ? 0 : 1;
  const std::string model = Arg(argc, argv, "--model", "");
  const int moved = std::atoi(Arg(argc, argv, "--move", "0"));
  const int skip = std::atoi(Arg(argc, argv, "--skip", "30"));
  const int passes = std::atoi(Arg(argc, argv, "--passes", "300"));
  const int frames = std::atoi(Arg(argc, argv, "--frames", "0"));
  const int width = std::atoi(Arg(argc, argv, "--width", "640"));
  const int height = std::atoi(Arg(argc, argv, "--height", "480"));

  osg::ref_ptr<osg::Group> root = new osg::Group;
  if (!model.empty()) {
    osg::ref_ptr<osg::Node> node = osgDB::readNodeFile(model);
    if (!node) {
      std::fprintf(stderr, "bare_viewer: cannot read %s\n", model.c_str());
      return 1;
    }
    root->addChild(node.get());
  }
  // The nodes the script moves, found once.
  std::vector<osg::MatrixTransform*> nodes;
  if (moved > 0) {
    osg::Group* top = root->getChild(0)->asGroup();
    for (unsigned i = 0; top && i < top->getNumChildren(); ++i) {
      osg::MatrixTransform* mt = dynamic_cast<osg::MatrixTransform*>(top->getChild(i));
      if (mt && mt->getName().compare(0, 3, "Obj") == 0 && static_cast<int>(nodes.size()) < moved) nodes.push_back(mt);
    }
  }

  if (Flag(argc, argv, "--label")) root->addChild(Label(width, height).get());

  osgViewer::Viewer viewer;
  viewer.setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  viewer.setUpViewInWindow(0, 0, width, height);
  viewer.setSceneData(root.get());
  viewer.getCamera()->setProjectionMatrixAsPerspective(60.0, static_cast<float>(width) / height, 0.3f, 5000.0);
  viewer.getCamera()->setViewMatrix(PlayerViewMatrix());
  viewer.realize();

  if (frames > 0) {
    for (int i = 0; i < frames; ++i) viewer.frame();
    return 0;
  }
  osg::Timer_t start = 0;
  for (int pass = 1; pass <= skip + passes && !viewer.done(); ++pass) {
    const double step = pass % 2 ? 0.01 : -0.01;
    for (osg::MatrixTransform* mt : nodes) mt->setMatrix(mt->getMatrix() * osg::Matrixd::translate(step, 0, 0));
    viewer.frame();
    if (pass == skip) start = osg::Timer::instance()->tick();
  }
  const double seconds = osg::Timer::instance()->delta_s(start, osg::Timer::instance()->tick());
  std::printf("ms per pass: %.4f\n", 1000.0 * seconds / passes);
  return 0;
}
