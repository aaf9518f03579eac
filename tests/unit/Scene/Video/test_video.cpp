// Video planes over the scene graph's video reader, on small videos made by the ffmpeg command
// line: the reader and its extensions, the plane's shape, playback, looping, seeking, the still
// image case and the fatal lookups.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/TextureRectangle>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgDB/WriteFile>
#include <thread>

#include "../SceneTestUtil.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Video/BaseVideoObject.h"
#include "Scene/Video/InterfaceForVideo.h"

using testsupport::RunInChild;

namespace {

// A 64 x 48 video of 1 s at 10 frames per second: red for the first half, blue after.
class VideoFiles : public ::testing::Test {
 protected:
  // Runs once for the suite. Without ffmpeg on the path, made_ stays false and SetUp skips every
  // test.
  static void SetUpTestSuite() {
    dir_ = testsupport::TempFolder::ForProgram("video").str();
    if (std::system("which ffmpeg > /dev/null 2>&1") != 0) return;
    // Two half-second colour sources, each at 10 frames per second, are joined into one 1 s mpeg4
    // clip.
    const std::string cmd =
        "ffmpeg -v error -y -f lavfi -i \"color=c=red:s=64x48:r=10:d=0.5\" -f lavfi -i "
        "\"color=c=blue:s=64x48:r=10:d=0.5\" -filter_complex \"[0:v][1:v]concat=n=2:v=1\" "
        "-pix_fmt yuv420p -c:v mpeg4 -q:v 2 ";
    // made_ is true only if the encode and both copies succeed. The copies give the same clip with
    // no extension and with ".xyz".
    made_ = std::system((cmd + dir_ + "/clip.mp4").c_str()) == 0 &&
            std::system(("cp " + dir_ + "/clip.mp4 " + dir_ + "/clip").c_str()) == 0 &&
            std::system(("cp " + dir_ + "/clip.mp4 " + dir_ + "/clip.xyz").c_str()) == 0;
    // Plain text under a video extension, for the unreadable file case.
    std::ofstream(dir_ + "/broken.avi") << "not a video at all";
    // An 8 by 4 RGB image with every byte 200, for the still image case.
    osg::ref_ptr<osg::Image> still = new osg::Image;
    still->allocateImage(8, 4, 1, GL_RGB, GL_UNSIGNED_BYTE);
    std::fill(still->data(), still->data() + still->getTotalSizeInBytes(), 200);
    osgDB::writeImageFile(*still, dir_ + "/still.png");
  }
  void SetUp() override {
    if (!made_) GTEST_SKIP() << "the ffmpeg command line is not installed";
    FindNamedNodeVisitor::ClearCache();
    root_ = new osg::Group;
    videos_ = std::make_unique<InterfaceForVideo>(root_);
  }
  void TearDown() override { FindNamedNodeVisitor::ClearCache(); }

  static std::string Path(const std::string& name) { return dir_ + "/" + name; }
  // Always uses the name "V", so each test makes at most one plane through this helper.
  osg::ref_ptr<BaseVideoObject> Plane(const std::string& file) {
    videos_->CreateVideoPlane("V", Path(file));
    return videos_->FindVideoObject("V");
  }
  static void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
  // The stream's centre pixel: 'r' for red, 'b' for blue, '?' otherwise.
  static char Colour(osg::Image* image) {
    // Reads the centre pixel, which for the 64 by 48 clip is (32, 24). Bytes 0 and 2 are taken as
    // red and blue, against the thresholds 180 and 80.
    const unsigned char* p = image->data(image->s() / 2, image->t() / 2);
    if (p[0] > 180 && p[2] < 80) return 'r';
    if (p[2] > 180 && p[0] < 80) return 'b';
    return '?';
  }

  static std::string dir_;
  static bool made_;
  osg::ref_ptr<osg::Group> root_;
  std::unique_ptr<InterfaceForVideo> videos_;
};
std::string VideoFiles::dir_;
bool VideoFiles::made_ = false;

}  // namespace

// The file with no extension and the one with an added ".ffmpeg" both reach the video reader,
// while ".xyz" gives no image stream.
TEST_F(VideoFiles, AliasedExtensionsReachTheVideoReader) {
  struct Row {
    const char* file;
    bool stream;
  };
  const Row rows[] = {{"clip.mp4", true}, {"clip", true}, {"clip.mp4.ffmpeg", true}, {"clip.xyz", false}};
  for (const Row& r : rows) {
    osg::ref_ptr<osg::Image> image = osgDB::readRefImageFile(Path(r.file));
    auto* stream = dynamic_cast<osg::ImageStream*>(image.get());
    EXPECT_EQ(stream != nullptr, r.stream) << r.file;
    if (!stream) continue;
    EXPECT_EQ(stream->s(), 64) << r.file;
    EXPECT_EQ(stream->t(), 48) << r.file;
    EXPECT_TRUE(stream->valid()) << r.file;
    // The stream's origin is TOP_LEFT, which is why the plane's texture coordinates are flipped
    // vertically.
    EXPECT_EQ(stream->getOrigin(), osg::Image::TOP_LEFT) << r.file;
    EXPECT_NEAR(stream->getLength(), 1.0, 0.05) << r.file;
  }
}

// The plane is one quad in a geode with lighting off. Its texture is the stream itself.
TEST_F(VideoFiles, PlaneShape) {
  osg::ref_ptr<BaseVideoObject> v = Plane("clip.mp4");
  EXPECT_TRUE(v->getMatrix().isIdentity());
  ASSERT_EQ(root_->getNumChildren(), 1u);
  ASSERT_EQ(v->getNumChildren(), 1u);
  osg::Geode* geode = v->getChild(0)->asGeode();
  ASSERT_NE(geode, nullptr);
  EXPECT_EQ(geode->getStateSet()->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
  osg::Geometry* quad = geode->getDrawable(0)->asGeometry();
  ASSERT_NE(quad, nullptr);
  auto* vertices = dynamic_cast<osg::Vec3Array*>(quad->getVertexArray());
  auto* coords = dynamic_cast<osg::Vec2Array*>(quad->getTexCoordArray(0));
  ASSERT_TRUE(vertices && coords);
  osg::BoundingBox box;
  for (const osg::Vec3& p : *vertices) box.expandBy(p);
  EXPECT_EQ(box._min, osg::Vec3(0, 0, 0));
  // One unit per pixel: the 64 by 48 picture spans x 0..64 and z 0..48, with y at 0.
  EXPECT_EQ(box._max, osg::Vec3(64, 0, 48)) << "one unit per pixel in the XZ plane";
  // A texture rectangle takes coordinates in pixels, so each coordinate is the vertex position
  // with z flipped. For example, vertex (0, 0, 0) gets (0, 48), and vertex (64, 0, 48) gets (64,
  // 0).
  for (size_t i = 0; i < vertices->size(); ++i) {
    const osg::Vec3& p = (*vertices)[i];
    // A top-left image: the lower edge of the plane takes the picture's last row.
    EXPECT_EQ((*coords)[i], osg::Vec2(p.x(), 48 - p.z())) << i;
  }
  auto* texture =
      dynamic_cast<osg::TextureRectangle*>(quad->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->getImage(), v->Stream());
  EXPECT_EQ(texture->getWrap(osg::Texture::WRAP_S), osg::Texture::CLAMP_TO_EDGE);
  EXPECT_EQ(texture->getWrap(osg::Texture::WRAP_T), osg::Texture::CLAMP_TO_EDGE);
  // The texture's update callback is what lets the scene's update traversal advance the video.
  EXPECT_NE(texture->getUpdateCallback(), nullptr) << "the scene's update traversal advances the video";
  EXPECT_EQ(v->Stream()->getLoopingMode(), osg::ImageStream::NO_LOOPING);
  // A new plane does not loop and stays paused until PlayVideo.
  EXPECT_EQ(v->Stream()->getStatus(), osg::ImageStream::PAUSED) << "not started before PlayVideo";
}

TEST_F(VideoFiles, PlayPauseSeekAndVolume) {
  osg::ref_ptr<BaseVideoObject> v = Plane("clip.mp4");
  osg::ImageStream* stream = v->Stream();
  ASSERT_NE(stream, nullptr);
  // At time 0 the picture is the first frame, which is red.
  EXPECT_EQ(Colour(stream), 'r');
  EXPECT_EQ(videos_->GetTimeVideo("V"), 0.0);
  EXPECT_NEAR(videos_->GetLengthVideo("V"), 1.0, 0.05);

  videos_->PlayVideo("V");
  Wait(0.2);
  // No viewer runs an update traversal here, so the test calls update itself to fetch the current
  // frame and time.
  stream->update(nullptr);
  const double playing = videos_->GetTimeVideo("V");
  // The bounds 0.15 to 0.5 leave room for sleep and decoding delays around the 0.2 s wait.
  EXPECT_GT(playing, 0.15);
  EXPECT_LT(playing, 0.5);
  videos_->PauseVideo("V");
  const double paused = videos_->GetTimeVideo("V");
  Wait(0.1);
  EXPECT_EQ(videos_->GetTimeVideo("V"), paused) << "the clock stands while paused";

  // 0.75 falls in the blue second half (0.5 to 1.0), and 0.1 falls back in the red first half.
  videos_->SetTimeVideo("V", 0.75);
  EXPECT_NEAR(videos_->GetTimeVideo("V"), 0.75, 1e-9);
  EXPECT_EQ(Colour(stream), 'b') << "the picture follows the seek";
  videos_->SetTimeVideo("V", 0.1);
  EXPECT_EQ(Colour(stream), 'r') << "and seeks back";

  videos_->SetVolumeVideo("V", 0.25f);
  EXPECT_EQ(videos_->GetVolumeVideo("V"), 0.25);
}

// Playing from 0.9 for 0.3 s runs past the 1 s end.
TEST_F(VideoFiles, EndOfPlayWithAndWithoutLooping) {
  osg::ref_ptr<BaseVideoObject> v = Plane("clip.mp4");
  osg::ImageStream* stream = v->Stream();
  const double length = videos_->GetLengthVideo("V");
  videos_->SetTimeVideo("V", 0.9);
  videos_->PlayVideo("V");
  Wait(0.3);
  stream->update(nullptr);
  EXPECT_EQ(stream->getStatus(), osg::ImageStream::PAUSED) << "a plane that does not loop stops at its end";
  // A plane without looping stops exactly at its length.
  EXPECT_EQ(videos_->GetTimeVideo("V"), length);
  EXPECT_EQ(Colour(stream), 'b');

  // PlayVideo at the end restarts from the start, and the picture returns to red.
  videos_->PlayVideo("V");  // from the end: starts again at the beginning
  stream->update(nullptr);
  EXPECT_LT(videos_->GetTimeVideo("V"), 0.2);
  EXPECT_EQ(Colour(stream), 'r');

  // No PlayVideo follows, so playback continues from the call above. With looping, 0.9 plus 0.3
  // wraps to about 0.2, inside the red half.
  videos_->SetLoopingVideo("V", true);
  videos_->SetTimeVideo("V", 0.9);
  Wait(0.3);
  stream->update(nullptr);
  EXPECT_EQ(stream->getStatus(), osg::ImageStream::PLAYING) << "a looping plane goes on";
  EXPECT_LT(videos_->GetTimeVideo("V"), 0.5);
  EXPECT_EQ(Colour(stream), 'r');
}

// A still image gives a plane of its own size, 8 by 4, with no stream. The playback calls then do
// nothing, and the getters all return 0.
TEST_F(VideoFiles, StillImageMakesAPlaneWithoutPlayback) {
  osg::ref_ptr<BaseVideoObject> v = Plane("still.png");
  EXPECT_EQ(v->Stream(), nullptr);
  ASSERT_NE(v->Picture(), nullptr);
  osg::BoundingBox box = v->getChild(0)->asGeode()->getDrawable(0)->getBoundingBox();
  EXPECT_EQ(box._max, osg::Vec3(8, 0, 4));
  videos_->PlayVideo("V");
  videos_->SetTimeVideo("V", 3);
  videos_->SetVolumeVideo("V", 1);
  EXPECT_EQ(videos_->GetTimeVideo("V"), 0.0);
  EXPECT_EQ(videos_->GetLengthVideo("V"), 0.0);
  EXPECT_EQ(videos_->GetVolumeVideo("V"), 0.0);
}

// Each row must end the process with status 3 and print its message, the source file and the line
// given.
TEST_F(VideoFiles, FatalCases) {
  struct Row {
    const char* what;
    std::function<void(InterfaceForVideo&)> call;
    std::string description;
    std::string file;
    std::string line;
  };
  const std::string base = "src\\Scene\\Video\\";
  // The expected messages keep the exact spacing printed, including the double spaces.
  const Row rows[] = {
      {"missing file", [](InterfaceForVideo& v) { v.CreateVideoPlane("N", Path("nothere.mp4")); },
       "File not found: " + Path("nothere.mp4"), base + "BaseVideoObject", "38"},
      {"unreadable file", [](InterfaceForVideo& v) { v.CreateVideoPlane("N", Path("broken.avi")); },
       "File not load: " + Path("broken.avi"), base + "BaseVideoObject", "47"},
      {"extension of no reader", [](InterfaceForVideo& v) { v.CreateVideoPlane("N", Path("clip.xyz")); },
       "File not load: " + Path("clip.xyz"), base + "BaseVideoObject", "47"},
      {"name of a model", [](InterfaceForVideo& v) { v.CreateVideoPlane("Model", Path("clip.mp4")); },
       "Add new Video: Name already use:  Model", base + "InterfaceForVideo", "83"},
      {"play a model", [](InterfaceForVideo& v) { v.PlayVideo("Model"); }, "Object  - NOT video! Model",
       base + "InterfaceForVideo", "162"},
      {"missing name", [](InterfaceForVideo& v) { v.GetTimeVideo("Nobody"); }, "Find objects in Root - FALSE!  Nobody",
       base + "InterfaceForVideo", "166"},
  };
  for (const Row& r : rows) {
    const auto child = RunInChild([&] {
      // The "Model" transform gives the name clash and "not video" rows a node that is not a
      // video.
      root_->addChild(scenetest::Mt("Model").get());
      r.call(*videos_);
    });
    EXPECT_EQ(child.status, 3) << r.what << "\n" << child.output;
    EXPECT_NE(child.output.find(r.description), std::string::npos) << r.what << "\n" << child.output;
    EXPECT_NE(child.output.find(r.file), std::string::npos) << r.what;
    EXPECT_NE(child.output.find(r.line), std::string::npos) << r.what;
  }
}
