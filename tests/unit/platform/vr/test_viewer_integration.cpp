// The headset mode in a real viewer with the simulated headset: the realize operation prepares
// the eyes once, the first update after it replaces the main camera by the two eye cameras, each
// frame polls once and submits both eyes, and the eyes really see the scene.
#include <osg/Material>
#include <osgUtil/UpdateVisitor>
#include <osgViewer/Viewer>

#include "../../user/SceneFixtures.h"
#include "../../user/TestSupport.h"
#include "HeadsetSupport.h"
#include "user/output/OpenVRViewer.h"
#include "user/output/OutputVideoClass.h"

namespace {

struct HeadsetViewerTest : ::testing::Test {
  // Starts the headset mode with a 64 × 48 render size and logging, then puts a red wall in front
  // of the eye. Stdout is thrown away, and stderr is kept for the IPD line printed when the eyes
  // are prepared.
  void Start(const std::string& description) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    folder = HeadsetSupport::Simulate("log run.log\nrender_size 64 48\n" + description);
    config = TestSupport::Config("#HTC_VIVE_ON ON\n");
    video.reset(new OutputVideoClass(config.get(), nullptr));
    root = new osg::Group;
    // A lit-free red wall 100 units ahead of the eye.
    osg::ref_ptr<osg::MatrixTransform> wall = SceneFixtures::Box("Wall", -500, 100, -500, 500, 110, 500);
    osg::StateSet* ss = wall->getOrCreateStateSet();
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
    static_cast<osg::ShapeDrawable*>(wall->getChild(0)->asGeode()->getDrawable(0))->setColor(osg::Vec4(1, 0, 0, 1));
    root->addChild(wall.get());
    video->SetSceneData(root.get());
    testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    viewer = video->GetViewer();
  }
  // The view matrix is set again before every frame because the headset pose drives the view only
  // through the eye offsets. The default forward direction faces the wall.
  void Frames(int n, const osg::Vec3d& forward = osg::Vec3d(0, 1, 0)) {
    for (int i = 0; i < n; ++i) {
      viewer->getCamera()->setViewMatrixAsLookAt(osg::Vec3d(0, 0, 0), forward, osg::Vec3d(0, 0, 1));
      viewer->frame();
    }
  }
  std::vector<std::string> Log() { return HeadsetSupport::Lines(folder + "/run.log"); }
  // The viewer reference is dropped before the video that made it.
  void TearDown() override {
    viewer = nullptr;
    video.reset();
  }
  std::string folder, err;
  std::unique_ptr<ConfigureClass> config;
  std::unique_ptr<OutputVideoClass> video;
  osg::ref_ptr<osg::Group> root;
  osg::ref_ptr<osgViewer::Viewer> viewer;
};

// In headset mode the viewer's scene data is the headset node, which wraps the scene.
OpenVRViewer* HeadsetNode(osgViewer::Viewer* viewer) { return dynamic_cast<OpenVRViewer*>(viewer->getSceneData()); }

}  // namespace

TEST_F(HeadsetViewerTest, FirstFrameReplacesTheMainCameraByTwoEyeCameras) {
  Start("pose 0 0 0 0\n");
  EXPECT_NE(err.find("Interpupillary Distance (IPD): 64 mm"), std::string::npos) << err;
  ASSERT_NE(HeadsetNode(viewer.get()), nullptr);
  // The eyes are prepared at realize time, but the cameras are configured only on the first
  // update.
  EXPECT_FALSE(HeadsetNode(viewer.get())->IsConfigured());
  osg::ref_ptr<osg::GraphicsContext> context = viewer->getCamera()->getGraphicsContext();
  ASSERT_TRUE(context.valid());
  // The first frame replaces the main camera: it loses its context, and two pre-render eye
  // cameras, ordered 0 and 1, share the context. They use the render size and the master's scene.
  Frames(1);
  EXPECT_TRUE(HeadsetNode(viewer.get())->IsConfigured());
  osg::Camera* main = viewer->getCamera();
  EXPECT_EQ(main->getName(), "Main");
  EXPECT_EQ(main->getGraphicsContext(), nullptr);
  ASSERT_EQ(viewer->getNumSlaves(), 2u);
  const char* names[] = {"LeftRTT", "RightRTT"};
  for (unsigned i = 0; i < 2; ++i) {
    osg::Camera* eye = viewer->getSlave(i)._camera.get();
    EXPECT_EQ(eye->getName(), names[i]);
    EXPECT_EQ(eye->getRenderOrder(), osg::Camera::PRE_RENDER);
    EXPECT_EQ(eye->getRenderOrderNum(), static_cast<int>(i));
    EXPECT_EQ(eye->getReferenceFrame(), osg::Transform::RELATIVE_RF);
    EXPECT_EQ(eye->getGraphicsContext(), context.get());
    EXPECT_EQ(eye->getViewport()->width(), 64);
    EXPECT_EQ(eye->getViewport()->height(), 48);
    EXPECT_TRUE(viewer->getSlave(i)._useMastersSceneData);
  }
  // The context's swap callback is an OpenVRSwapCallback.
  EXPECT_NE(dynamic_cast<OpenVRSwapCallback*>(context->getSwapCallback()), nullptr);
  // Slave view offsets match the device's: ±0.032 × 18, with the left eye's positive.
  EXPECT_NEAR(viewer->getSlave(0)._viewOffset.getTrans().x(), 0.032 * 18, 1e-5);
  EXPECT_NEAR(viewer->getSlave(1)._viewOffset.getTrans().x(), -0.032 * 18, 1e-5);
}

// Five frames must mean five polls and ten submits. Frames 1 to 3 face the wall, whose pixel reads
// red. Frames 4 and 5 face away, showing the clear colour. The numbers checked here are the 3rd
// and 5th submits.
TEST_F(HeadsetViewerTest, EveryFramePollsOnceAndSubmitsWhatEachEyeSees) {
  Start("pose 0 0 0 0\n");
  Frames(3);
  Frames(2, osg::Vec3d(0, -1, 0));  // turned away from the wall
  const std::vector<std::string> log = Log();
  EXPECT_EQ(HeadsetSupport::Count(log, "poses "), 5);
  EXPECT_EQ(HeadsetSupport::Count(log, "poses 5 frame 0 seated"), 1);
  const std::vector<std::string> expected = {"submit left 3 255 0 0 255", "submit right 3 255 0 0 255",  // the wall
                                             "submit left 5 51 51 102 255",
                                             "submit right 5 51 51 102 255"};  // the mirror window's clear colour
  for (const std::string& line : expected) EXPECT_EQ(HeadsetSupport::Count(log, line), 1) << line;
  EXPECT_EQ(HeadsetSupport::Count(log, "submit left"), 5);
  EXPECT_EQ(HeadsetSupport::Count(log, "submit right"), 5);
}

// Start already ran the realize operation once: the eye buffers exist and the IPD was printed.
TEST_F(HeadsetViewerTest, RealizingAgainDoesNotPrepareTheDeviceTwice) {
  Start("");
  osg::ref_ptr<OpenVRDevice> device = video->GetHMDDevice();
  OpenVRTextureBuffer* left = device->EyeBuffer(0);
  ASSERT_NE(left, nullptr);
  EXPECT_TRUE(left->Complete());
  auto* realize = dynamic_cast<OpenVRRealizeOperation*>(viewer->getRealizeOperation());
  ASSERT_NE(realize, nullptr);
  EXPECT_EQ(realize->getName(), "OpenVRRealizeOperation");
  // keep is false, so the viewer runs the operation once.
  EXPECT_FALSE(realize->getKeep());
  testing::internal::CaptureStderr();
  (*realize)(viewer->getCamera()->getGraphicsContext());
  // Calling it again must print nothing and keep the same eye buffer.
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("Interpupillary"), std::string::npos);
  EXPECT_EQ(device->EyeBuffer(0), left);
}

// The node is built by hand and updated before any realize. It must still update its children,
// once, and add no slaves.
TEST(HeadsetViewerNode, TraversesLikeAGroupAndWaitsForTheRealize) {
  testing::internal::CaptureStdout();
  HeadsetSupport::Simulate("");
  testing::internal::GetCapturedStdout();
  osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer;
  osg::ref_ptr<OpenVRDevice> device = new OpenVRDevice(0.3f, 5000.0f, 18.0f, 4);
  osg::ref_ptr<OpenVRRealizeOperation> realize = new OpenVRRealizeOperation(device);
  osg::ref_ptr<OpenVRViewer> node = new OpenVRViewer(viewer.get(), device, realize);
  struct Counter : osg::NodeCallback {
    int calls = 0;
    void operator()(osg::Node* n, osg::NodeVisitor* nv) override {
      ++calls;
      traverse(n, nv);
    }
  };
  osg::ref_ptr<Counter> counter = new Counter;
  osg::ref_ptr<osg::Group> child = new osg::Group;
  child->setUpdateCallback(counter.get());
  node->addChild(child.get());
  osgUtil::UpdateVisitor update;
  node->accept(update);
  // Not realized: no configuration, the children still updated.
  EXPECT_FALSE(realize->IsRealized());
  EXPECT_FALSE(node->IsConfigured());
  EXPECT_EQ(viewer->getNumSlaves(), 0u);
  EXPECT_EQ(counter->calls, 1);
  // A device without a headset is never prepared.
  testing::internal::CaptureStderr();
  // The absent runtime gives a device that isn't ready, so its realize operation never counts as
  // realized, even when it is called.
  vr::InstallRuntime(vr::MakeAbsentRuntime());
  osg::ref_ptr<OpenVRDevice> absent = new OpenVRDevice(0.3f, 5000.0f, 18.0f, 4);
  testing::internal::GetCapturedStderr();
  osg::ref_ptr<OpenVRRealizeOperation> absentRealize = new OpenVRRealizeOperation(absent);
  (*absentRealize)(nullptr);
  EXPECT_FALSE(absentRealize->IsRealized());
  device->Shutdown(nullptr);
}

// With no headset the headset node never configures. The main camera keeps its context and no
// slave cameras are added, so the window keeps drawing normally.
TEST_F(HeadsetViewerTest, WithoutAHeadsetTheMainCameraKeepsDrawing) {
  testing::internal::CaptureStdout();
  vr::InstallRuntime(vr::MakeAbsentRuntime());
  testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  config = TestSupport::Config("#HTC_VIVE_ON ON\n");
  video.reset(new OutputVideoClass(config.get(), nullptr));
  root = new osg::Group;
  video->SetSceneData(root.get());
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  viewer = video->GetViewer();
  Frames(2);
  EXPECT_FALSE(HeadsetNode(viewer.get())->IsConfigured());
  EXPECT_EQ(viewer->getNumSlaves(), 0u);
  EXPECT_NE(viewer->getCamera()->getGraphicsContext(), nullptr);
}
