// The pictures FBX models bring, through the real reader plugin: embedded contents that ASCII
// writers split into several strings, a damaged one falling back to the file beside the model, a
// TGA cut short (once the end of the player) refused before its decoder, and the picture check's
// own cases.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Notify>
#include <osg/Texture2D>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <sstream>

#include "../../Scene/SceneTestUtil.h"
#include "Child.h"
#include "Scene/ContentFileFinder.h"
#include "Scene/PluginFolder.h"
#include "fbx/FbxBase64.h"
#include "fbx/FbxPictureCheck.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = DRAVIK_SOURCE_DIR "/../shared/fixtures/fbx/";
const std::string kAssimpModels = "/usr/share/assimp/models/FBX/";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

std::string Base64(const std::string& raw) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < raw.size(); i += 3) {
    uint32_t n = static_cast<unsigned char>(raw[i]) << 16;
    if (i + 1 < raw.size()) n |= static_cast<unsigned char>(raw[i + 1]) << 8;
    if (i + 2 < raw.size()) n |= static_cast<unsigned char>(raw[i + 2]);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < raw.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < raw.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

std::string Unbase64(const std::string& text) {
  std::string out;
  uint32_t n = 0;
  int bits = 0;
  for (char c : text) {
    const char* p = std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", c);
    if (!p || !c) continue;
    n = (n << 6) | static_cast<uint32_t>(p - "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((n >> bits) & 0xff);
    }
  }
  return out;
}

// The first Content of an ASCII file: where its strings start and end, and their text joined.
struct Content {
  std::size_t from, to;
  std::string joined;
};
Content FindContent(const std::string& data) {
  Content c{};
  const std::size_t key = data.find("Content: ");
  c.from = data.find('"', key);
  const std::size_t close = data.find('}', key);
  c.to = data.rfind('"', close) + 1;
  for (std::size_t open = c.from; open < c.to; open = data.find('"', open)) {
    const std::size_t close = data.find('"', open + 1);
    c.joined += data.substr(open + 1, close - open - 1);
    open = close + 1;
    if (open >= c.to) break;
  }
  return c;
}

class CaptureNotify : public osg::NotifyHandler {
 public:
  void notify(osg::NotifySeverity, const char* message) override { text += message; }
  std::string text;
};

class FbxPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ContentFileFinder::Install();
    UsePluginFolder();
  }
  void SetUp() override {
    if (!fs::exists(kFixtures) || !fs::exists(kAssimpModels))
      GTEST_SKIP() << "needs " << kFixtures << " and the Debian package assimp-testmodels";
    dir_ = testsupport::TempFolder::ForProgram("fbx-pictures").path() /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_);
  }
  static osg::ref_ptr<osg::Node> Read(const fs::path& path) {
    return osgDB::readRefNodeFile(path.string(), osgDB::Registry::instance()->getOptions());
  }
  // The diffuse textures of every drawable of the model.
  static std::vector<osg::Texture2D*> Textures(osg::Node* model) {
    struct Visitor : osg::NodeVisitor {
      Visitor() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
      void apply(osg::Geode& g) override {
        for (unsigned i = 0; i < g.getNumDrawables(); ++i)
          if (osg::StateSet* ss = g.getDrawable(i)->getStateSet())
            if (auto* t = dynamic_cast<osg::Texture2D*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE)))
              found.push_back(t);
      }
      std::vector<osg::Texture2D*> found;
    } v;
    model->accept(v);
    return v.found;
  }
  fs::path dir_;
};

// The split Content is the picture (no file of its name lies beside the copy).
TEST_F(FbxPictures, SplitEmbeddedContentIsJoined) {
  Write(dir_ / "split.fbx", Slurp(kFixtures + "synthetic_texture_split_7500_ascii.fbx"));
  osg::ref_ptr<osg::Node> model = Read(dir_ / "split.fbx");
  ASSERT_TRUE(model);
  const std::vector<osg::Texture2D*> textures = Textures(model.get());
  ASSERT_FALSE(textures.empty());
  for (osg::Texture2D* t : textures) {
    ASSERT_TRUE(t->getImage());
    EXPECT_GT(t->getImage()->s(), 0);
  }
}

// Pictures inside a binary file and inside an ASCII file as strings each whole base64 (decoded one
// after the other), copied alone: the diffuse map is the embedded picture.
TEST_F(FbxPictures, EmbeddedPicturesShownWithoutFilesBeside) {
  const struct {
    std::string file;
    int side;
  } cases[] = {
      {kFixtures + "synthetic_texture_split_7500_binary.fbx", 128},
      {kAssimpModels + "embedded_ascii/box_embedded_texture_fragmented.fbx", 1024},
  };
  for (const auto& c : cases) {
    Write(dir_ / "alone.fbx", Slurp(c.file));
    osg::ref_ptr<osg::Node> model = Read(dir_ / "alone.fbx");
    ASSERT_TRUE(model) << c.file;
    const std::vector<osg::Texture2D*> textures = Textures(model.get());
    ASSERT_FALSE(textures.empty()) << c.file;
    ASSERT_TRUE(textures.front()->getImage()) << c.file;
    EXPECT_EQ(textures.front()->getImage()->s(), c.side) << c.file;
  }
}

// The picture the model shows is the scene graph's PNG reader's image of the embedded bytes
// (the reader decodes common PNG pictures itself): same size, format and every byte.
TEST_F(FbxPictures, EmbeddedPngIsTheReadersImage) {
  const std::string data = Slurp(kAssimpModels + "embedded_ascii/box_embedded_texture_fragmented.fbx");
  const Content c = FindContent(data);
  std::string png;  // each string is whole base64 on its own
  for (std::size_t open = data.find('"', c.from); open < c.to; open = data.find('"', open)) {
    const std::size_t close = data.find('"', open + 1);
    png += Unbase64(data.substr(open + 1, close - open - 1));
    open = close + 1;
  }
  std::istringstream in(png);
  osgDB::ReaderWriter* reader = osgDB::Registry::instance()->getReaderWriterForExtension("png");
  ASSERT_TRUE(reader);
  osgDB::ReaderWriter::ReadResult expected = reader->readImage(in);
  ASSERT_TRUE(expected.validImage());
  Write(dir_ / "alone.fbx", data);
  osg::ref_ptr<osg::Node> model = Read(dir_ / "alone.fbx");
  ASSERT_TRUE(model);
  const std::vector<osg::Texture2D*> textures = Textures(model.get());
  ASSERT_FALSE(textures.empty());
  const osg::Image* shown = textures.front()->getImage();
  const osg::Image* want = expected.getImage();
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->s(), want->s());
  ASSERT_EQ(shown->t(), want->t());
  EXPECT_EQ(shown->getPixelFormat(), want->getPixelFormat());
  EXPECT_EQ(shown->getInternalTextureFormat(), want->getInternalTextureFormat());
  EXPECT_EQ(shown->getDataType(), want->getDataType());
  ASSERT_EQ(shown->getTotalSizeInBytes(), want->getTotalSizeInBytes());
  EXPECT_EQ(std::memcmp(shown->data(), want->data(), want->getTotalSizeInBytes()), 0);
}

// One character of the embedded PNG turned into '?': the model loads, textured from the file of
// that name beside it.
TEST_F(FbxPictures, DamagedEmbeddedContentFallsBackToTheFileBeside) {
  std::string data = Slurp(kAssimpModels + "embedded_ascii/box.FBX");
  const Content c = FindContent(data);
  ASSERT_GT(c.joined.size(), 100u);
  data[c.from + 40] = '?';
  Write(dir_ / "box.fbx", data);
  Write(dir_ / "uv_test.png", Unbase64(c.joined));
  osg::ref_ptr<osg::Node> model = Read(dir_ / "box.fbx");
  ASSERT_TRUE(model);
  const std::vector<osg::Texture2D*> textures = Textures(model.get());
  ASSERT_FALSE(textures.empty());
  ASSERT_TRUE(textures.front()->getImage());
  EXPECT_EQ(textures.front()->getImage()->s(), 512);
}

// The embedded RLE TGA replaced by its first 200 bytes, well-formed base64: in a child process, as
// the decoder ended the process; the model loads without that picture and says so.
TEST_F(FbxPictures, PictureCutShortNeverReachesItsDecoder) {
  std::string data = Slurp(kAssimpModels + "box_orphant_embedded_texture.fbx");
  const Content c = FindContent(data);
  const std::string picture = Unbase64(c.joined);
  ASSERT_GT(picture.size(), 200u);
  data.replace(c.from, c.to - c.from, "\"" + Base64(picture.substr(0, 200)) + "\"");
  Write(dir_ / "cut.fbx", data);
  const testsupport::ChildResult r = testsupport::RunInChild([this] {
    osg::ref_ptr<CaptureNotify> capture = new CaptureNotify;
    osg::setNotifyHandler(capture.get());
    osg::ref_ptr<osg::Node> model = Read(dir_ / "cut.fbx");
    std::cout << (model ? "loaded" : "refused") << " " << (model ? Textures(model.get()).size() : 0) << "\n"
              << capture->text << std::endl;
  });
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.rfind("loaded 0\n", 0), 0u) << r.output;
  EXPECT_NE(r.output.find("is not a whole tga picture"), std::string::npos) << r.output;
}

std::string Tga(unsigned type, int width, int height, const std::string& body) {
  std::string h(18, '\0');
  h[2] = static_cast<char>(type);
  h[12] = static_cast<char>(width);
  h[14] = static_cast<char>(height);
  h[16] = 24;
  return h + body;
}

std::string Bmp(int width, int height, std::size_t pixelBytes) {
  std::string b(54, '\0');
  b[0] = 'B';
  b[1] = 'M';
  b[10] = 54;
  b[14] = 40;
  b[18] = static_cast<char>(width);
  b[22] = static_cast<char>(height);
  b[26] = 1;
  b[28] = 24;
  return b + std::string(pixelBytes, '\x7f');
}

TEST(FbxPictureCheck, PicturesHoldWhatTheirHeadersClaim) {
  const struct {
    const char* label;
    std::string kind, data;
    bool whole;
  } cases[] = {
      {"raw TGA", "tga", Tga(2, 2, 2, std::string(12, 'x')), true},
      {"raw TGA one pixel short", "tga", Tga(2, 2, 2, std::string(9, 'x')), false},
      {"RLE TGA: a run of 4", "tga", Tga(10, 2, 2, "\x83" + std::string(3, 'x')), true},
      {"RLE TGA: packets end early", "tga", Tga(10, 2, 2, "\x81" + std::string(3, 'x')), false},
      {"RLE TGA: raw packet past the end", "tga", Tga(10, 2, 2, "\x03" + std::string(6, 'x')), false},
      {"TGA header only", "tga", std::string(10, '\0'), false},
      {"BMP rows padded to 4", "bmp", Bmp(2, 2, 16), true},
      {"BMP a row short", "bmp", Bmp(2, 2, 8), false},
      {"PNG: its library checks", "png", "\x89PNG", true},
      {"a kind no check knows", "pic", std::string(100, '\0'), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FbxPictureCheck::Complete(c.kind, reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size()),
              c.whole)
        << c.label;
}

// The embedded pictures' base64: every length of bytes round-trips (each padding), decoded pieces
// land one after the other, and any character that is no digit, in any place of any group, or
// padding before the end, is refused.
TEST(FbxBase64, DecodesWhatItShouldAndRefusesTheRest) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>((i * 97 + 13) & 0xff);
  for (std::size_t n = 0; n <= bytes.size(); n += n < 12 ? 1 : 37) {
    std::string out;
    ASSERT_TRUE(FbxBase64::Decode(Base64(bytes.substr(0, n)), out)) << n;
    EXPECT_EQ(out, bytes.substr(0, n)) << n;
  }
  const std::string a = Base64(bytes.substr(0, 7)), b = Base64(bytes.substr(7, 50));
  std::string buffer((a.size() + b.size()) / 4 * 3, '\0');
  std::size_t first = 0, second = 0;
  ASSERT_TRUE(FbxBase64::DecodeInto(a, buffer.data(), first));
  ASSERT_TRUE(FbxBase64::DecodeInto(b, buffer.data() + first, second));
  EXPECT_EQ(buffer.substr(0, first + second), bytes.substr(0, 57));
  const std::string good = Base64(bytes.substr(0, 30));
  for (std::size_t at = 0; at < good.size(); ++at)
    for (const char bad : {'!', '\0', '\n', '=', '\xff', '-', '_'}) {
      if (bad == '=' && at + 1 == good.size()) continue;  // padding, where it may stand
      std::string text = good;
      text[at] = bad;
      std::string out;
      EXPECT_FALSE(FbxBase64::Decode(text, out)) << "'" << bad << "' at " << at;
    }
  std::string out;
  EXPECT_FALSE(FbxBase64::Decode(good.substr(0, good.size() - 1), out)) << "a group cut short";
  EXPECT_FALSE(FbxBase64::Decode("QQ==QUJD", out)) << "padding before the end";
  EXPECT_FALSE(FbxBase64::Decode("Q===", out)) << "three padding characters";
}

}  // namespace
