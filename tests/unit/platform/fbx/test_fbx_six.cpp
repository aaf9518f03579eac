// FBX 6 files in the FBX 7 layout: the key lists of takes as curve attributes, the binary writer
// read back by the record reader, and the translation of small hand-written 6.1 files and of the
// public 6.1 twins (objects, ids, connections, property tables, skins and takes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fbx/Fbx6Keys.h"
#include "fbx/Fbx6Scene.h"
#include "fbx/FbxBinaryWriter.h"
#include "fbx/FbxRecords.h"

namespace {

const std::string kFixtures = DRAVIK_SOURCE_DIR "/../shared/fixtures/fbx/";
constexpr double kSecond = 46186158000.0;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << path << " cannot be read (the public fixtures lie in shared/ beside the tree)";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Items of a key list written as in an ASCII file: numbers, and letters as words.
std::vector<Fbx6Keys::Item> Items(const std::vector<std::string>& words) {
  std::vector<Fbx6Keys::Item> out;
  for (const std::string& w : words) {
    Fbx6Keys::Item item;
    if (std::isalpha(static_cast<unsigned char>(w[0])))
      item.letter = w[0];
    else
      item.number = std::stod(w);
    out.push_back(item);
  }
  return out;
}

uint32_t Bits(double packed) {
  const float f = static_cast<float>(packed);
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

constexpr uint32_t kDefaultWeights = 3333 | 3333u << 16;

TEST(Fbx6Keys, ModesBecomeFbx7FlagsSlopesAndWeights) {
  const std::string s = std::to_string(static_cast<int64_t>(kSecond));
  const std::string two = std::to_string(static_cast<int64_t>(2 * kSecond));
  const struct {
    const char* what;
    std::vector<std::string> words;
    std::vector<int64_t> flags;
    std::vector<double> slopes;  // right, next left per key
    std::vector<uint32_t> weights;
  } cases[] = {
      {"linear", {"0", "1", "L", s, "3", "L"}, {0x4, 0x4}, {0, 0, 0, 0}, {kDefaultWeights, kDefaultWeights}},
      {"constant, standard and next", {"0", "1", "C", "s", s, "3", "C", "n"}, {0x2, 0x102}, {0, 0, 0, 0}, {}},
      {"cubic with the writer's slopes",
       {"0", "1", "U", "s", "2.5", "-1", "n", s, "3", "L"},
       {0x408, 0x4},
       {2.5, -1, 0, 0},
       {kDefaultWeights, kDefaultWeights}},
      {"cubic broken, weighted",
       {"0", "1", "U", "b", "1", "2", "a", "0.5", "0.25", s, "3", "L"},
       {0x3000c08, 0x4},
       {1, 2, 0, 0},
       {5000 | 2500u << 16, kDefaultWeights}},
      {"cubic right weight only",
       {"0", "1", "U", "s", "0", "0", "r", "0.1", s, "3", "L"},
       {0x1000408, 0x4},
       {0, 0, 0, 0},
       {1000 | 3333u << 16, kDefaultWeights}},
      // Automatic tangents: flat at the ends, the neighbours' chord between (per second).
      {"cubic automatic",
       {"0", "0", "U", "a", "n", s, "10", "U", "a", "n", two, "30", "U", "a", "n"},
       {0x108, 0x108, 0x108},
       {0, 15, 15, 0, 0, 0},
       {}},
      {"automatic at a peak is flat",
       {"0", "0", "U", "a", "n", s, "10", "U", "a", "n", two, "0", "L"},
       {0x108, 0x108, 0x4},
       {0, 0, 0, 0, 0, 0},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fbx6Keys::Curve curve;
    ASSERT_EQ(Fbx6Keys::Read(Items(c.words), c.flags.size(), 4005, 6100, curve), "");
    EXPECT_EQ(curve.flags, c.flags);
    ASSERT_EQ(curve.data.size(), 4 * c.flags.size());
    ASSERT_EQ(curve.times.size(), c.flags.size());
    EXPECT_EQ(curve.times[1], static_cast<int64_t>(kSecond));
    for (std::size_t k = 0; k < c.flags.size(); ++k) {
      EXPECT_NEAR(curve.data[4 * k], c.slopes[2 * k], 1e-9) << "key " << k;
      EXPECT_NEAR(curve.data[4 * k + 1], c.slopes[2 * k + 1], 1e-9) << "key " << k;
      if (!c.weights.empty()) EXPECT_EQ(Bits(curve.data[4 * k + 2]), c.weights[k]) << "key " << k;
    }
  }
}

TEST(Fbx6Keys, KeyVersionsDecideWhatFollowsAMode) {
  // 4003 writes no weight mode after the writer's slopes and no letter after a constant key.
  Fbx6Keys::Curve curve;
  EXPECT_EQ(Fbx6Keys::Read(Items({"0", "1", "U", "s", "1", "2", "100", "3", "C"}), 2, 4003, 6000, curve), "");
  EXPECT_EQ(curve.flags, (std::vector<int64_t>{0x408, 0x2}));
  Fbx6Keys::Curve older;
  EXPECT_EQ(Fbx6Keys::Read(Items({"0", "1", "C", "100", "3", "L"}), 2, 0, 4000, older), "");
}

TEST(Fbx6Keys, DamagedListsAreRefusedWithALine) {
  const struct {
    std::vector<std::string> words;
    std::size_t count;
    const char* why;
  } cases[] = {
      {{"0", "1", "L"}, 4000000000u, "a take's key count is larger than its key list"},
      {{"0", "1", "Q", "5", "3", "L"}, 2, "a take's key list is not well-formed"},
      {{"0", "1", "U", "s", "1", "5", "3", "L"}, 2, "a take's key list is not well-formed"},
      {{"0", "L", "L", "5", "3", "L"}, 2, "a take's key list is not well-formed"},
      {{"0", "1", "L", "5", "3", "L", "7"}, 2, "a take's key list is longer than its key count"},
      {{"1e300", "1", "L"}, 1, "a take's key time is out of range"},
  };
  for (const auto& c : cases) {
    Fbx6Keys::Curve curve;
    EXPECT_EQ(Fbx6Keys::Read(Items(c.words), c.count, 4005, 6100, curve), c.why) << c.words.size();
  }
}

TEST(FbxBinaryWriter, EveryKindOfValueReadsBackAsWritten) {
  FbxBinaryWriter w;
  w.Begin("Objects");
  w.Begin("Model");
  w.Long(1LL << 40);
  w.String(std::string("A\0\1Model", 8));
  w.Int(-7);
  w.Double(2.5);
  w.Raw("\x89PNG");
  for (const char* name : {"Vertices", "Floats", "Index", "Times"}) {
    w.Begin(name);
    if (name[0] == 'V') w.Doubles({1, -2, 3.25});
    if (name[0] == 'F') w.Floats({0.5, 4});
    if (name[0] == 'I') w.Ints({0, 1, -3});
    if (name[0] == 'T') w.Longs({0, 1LL << 40});
    w.End();
  }
  w.End();
  w.Begin("Empty");
  w.Scope();
  w.End();
  w.Begin("Last");
  w.Int(3);
  w.End();
  w.End();
  w.Begin("After");  // left open: Finish ends it
  FbxRecords file;
  ASSERT_EQ(file.Read(w.Finish()), "");
  EXPECT_EQ(file.Version(), FbxBinaryWriter::kVersion);
  const FbxRecord objects = file.Top("Objects");
  const FbxRecord m = objects.Child("Model");
  ASSERT_TRUE(m && file.Top("After"));
  ASSERT_EQ(m.PropertyCount(), 5u);
  EXPECT_EQ(m.Property(0).type, 'L');
  EXPECT_EQ(m.Property(0).integer, 1LL << 40);
  EXPECT_EQ(m.Property(1).Text(), std::string("A\0\1Model", 8));
  EXPECT_EQ(m.Property(2).type, 'I');
  EXPECT_EQ(m.Property(2).integer, -7);
  EXPECT_EQ(m.Property(3).real, 2.5);
  EXPECT_EQ(m.Property(4).type, 'R');
  EXPECT_EQ(m.Property(4).Text(), "\x89PNG");
  std::vector<double> d;
  ASSERT_TRUE(m.Child("Vertices").Numbers(d));
  EXPECT_EQ(d, (std::vector<double>{1, -2, 3.25}));
  EXPECT_EQ(m.Child("Floats").Property(0).type, 'f');
  std::vector<int32_t> i;
  ASSERT_TRUE(m.Child("Index").Property(0).Values(i));
  EXPECT_EQ(i, (std::vector<int32_t>{0, 1, -3}));
  std::vector<int64_t> l;
  ASSERT_TRUE(m.Child("Times").Property(0).Values(l));
  EXPECT_EQ(l, (std::vector<int64_t>{0, 1LL << 40}));
  // The empty scope and the records after it are where they belong.
  EXPECT_TRUE(objects.Child("Empty"));
  EXPECT_EQ(objects.Child("Last").Property(0).integer, 3);
}

// A real that is not a number (the fuzz target's find in an FBX 6 file) reads as a number whose
// integer is 0, not as an undefined conversion.
TEST(FbxBinaryWriter, NotANumberReadsBackWithTheIntegerZero) {
  FbxBinaryWriter w;
  w.Begin("Property");
  w.Double(std::nan(""));
  w.Double(1e300);
  w.End();
  FbxRecords file;
  ASSERT_EQ(file.Read(w.Finish()), "");
  const FbxRecord p = file.Top("Property");
  EXPECT_TRUE(std::isnan(p.Property(0).real));
  EXPECT_EQ(p.Property(0).integer, 0);
  EXPECT_EQ(p.Property(1).integer, 0);
}

// The FBX 7 layout of FBX 6 data, read back.
class Translated {
 public:
  explicit Translated(std::string six) {
    FbxRecords records;
    why_ = records.Read(std::move(six));
    if (why_.empty()) why_ = Fbx6Scene::Translate(records, bytes_);
    if (why_.empty()) why_ = file_.Read(bytes_);
    if (!why_.empty()) return;  // nothing read: the test stops at its check of Why()
    for (FbxRecord o : file_.Top("Objects").children()) objects_[Name(o)] = o;
  }
  const std::string& Why() const { return why_; }
  const FbxRecords& File() const { return file_; }
  // An object by "Class::Name".
  FbxRecord Object(const std::string& name) const {
    const auto it = objects_.find(name);
    return it == objects_.end() ? FbxRecord() : it->second;
  }
  int64_t Id(const std::string& name) const { return Object(name).Property(0).integer; }
  // The connections as "OO child parent" or "OP child parent property" of names (0 the root).
  std::vector<std::string> Links() const {
    std::map<int64_t, std::string> names{{0, "0"}};
    for (const auto& [name, o] : objects_) names[o.Property(0).integer] = name;
    std::vector<std::string> out;
    for (FbxRecord c : file_.Top("Connections").children()) {
      std::string link =
          std::string(c.Property(0).Text()) + " " + names[c.Property(1).integer] + " " + names[c.Property(2).integer];
      if (c.PropertyCount() > 3) link += " " + std::string(c.Property(3).Text());
      out.push_back(link);
    }
    return out;
  }
  // A property of an object's Properties70 by name.
  static FbxRecord P(FbxRecord object, std::string_view name) {
    for (FbxRecord p : object.Child("Properties70").children())
      if (p.Property(0).Text() == name) return p;
    return FbxRecord();
  }

 private:
  static std::string Name(FbxRecord o) {
    const std::string_view n = o.Property(1).Text();
    const std::size_t at = n.find(std::string_view("\0\1", 2));
    if (at == std::string_view::npos) return std::string(n);
    return std::string(n.substr(at + 2)) + "::" + std::string(n.substr(0, at));
  }
  std::string why_, bytes_;
  FbxRecords file_;
  std::map<std::string, FbxRecord> objects_;
};

bool Has(const std::vector<std::string>& links, const std::string& link) {
  return std::find(links.begin(), links.end(), link) != links.end();
}

const char kSmall[] = R"(; FBX 6.1.0 project file
FBXHeaderExtension:  {
	FBXVersion: 6100
}
Objects:  {
	Model: "Model::Box", "Mesh" {
		Properties60:  {
			Property: "Lcl Translation", "Lcl Translation", "A+",1
			Property: "RotationOrder", "enum", "",5
			Property: "currentUVSet", "KString", "U", "map1"
			Property: "FieldOfView", "FieldOfView", "A+",40
		}
		Vertices: 0,0,0,1,0,0,1,1,0
		PolygonVertexIndex: 0,1,-3
		LayerElementUV: 0 {
			MappingInformationType: "ByPolygonVertex"
			ReferenceInformationType: "Index"
			UV: 0,0,1,0,1,1
			UVIndex: 0,1,2
		}
		Layer: 0 {
			LayerElement:  {
				Type: "LayerElementUV"
				TypedIndex: 0
			}
		}
	}
	Model: "Model::Say &quot;hi&quot;", "Limb" {
	}
	Material: "Material::Red", "" {
		Properties60:  {
			Property: "Shown", "KString", ""
			Property: "Odd", "SomeType", "", 4, "x"
		}
	}
	Video: "Video::Pic", "Clip" {
		Content: "iVBO", "Rw=="
	}
	Video: "Video::Bad", "Clip" {
		Content: "iV?O"
	}
}
Connections:  {
	Connect: "OO", "Model::Box", "Model::Scene"
	Connect: "OO", "Model::Say &quot;hi&quot;", "Model::Box"
	Connect: "OO", "Material::Red", "Model::Box"
	Connect: "OO", "Model::Box", "Model::Nowhere"
	Connect: "OP", "Video::Pic", "Material::Red", "DiffuseColor"
}
)";

TEST(Fbx6Scene, ModelsMeshesLinksAndPropertyTablesInTheFbx7Layout) {
  const Translated t(kSmall);
  ASSERT_EQ(t.Why(), "");
  EXPECT_EQ(t.File().Version(), 7400u);
  const FbxRecord box = t.Object("Model::Box");
  ASSERT_TRUE(box);
  EXPECT_EQ(box.Property(0).type, 'L');
  EXPECT_EQ(box.Property(2).Text(), "Mesh");
  // The mesh leaves the model for a geometry of its own, its lists typed arrays.
  EXPECT_FALSE(box.Child("Vertices"));
  const FbxRecord geometry = t.Object("Geometry::");
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry.Child("Vertices").Property(0).type, 'd');
  EXPECT_EQ(geometry.Child("PolygonVertexIndex").Property(0).type, 'i');
  const FbxRecord uv = geometry.Child("LayerElementUV");
  EXPECT_EQ(uv.Child("UVIndex").Property(0).type, 'i');
  EXPECT_EQ(uv.Child("ReferenceInformationType").Property(0).Text(), "IndexToDirect");
  EXPECT_EQ(geometry.Child("Layer").Child("LayerElement").Child("TypedIndex").Property(0).type, 'I');
  // Names decoded, bones named as FBX 7 names them.
  const FbxRecord bone = t.Object("Model::Say \"hi\"");
  ASSERT_TRUE(bone);
  EXPECT_EQ(bone.Property(2).Text(), "LimbNode");
  // Links by id; a link to an object the file does not have is left out.
  const std::vector<std::string> links = t.Links();
  EXPECT_EQ(links.size(), 5u);
  EXPECT_TRUE(Has(links, "OO Model::Box 0"));
  EXPECT_TRUE(Has(links, "OO Geometry:: Model::Box"));
  EXPECT_TRUE(Has(links, "OO Model::Say \"hi\" Model::Box"));
  EXPECT_TRUE(Has(links, "OO Material::Red Model::Box"));
  EXPECT_TRUE(Has(links, "OP Video::Pic Material::Red DiffuseColor"));
  // Properties with FBX 7's label and value kinds, as many values as the type needs.
  const FbxRecord translation = Translated::P(box, "Lcl Translation");
  ASSERT_EQ(translation.PropertyCount(), 7u);
  EXPECT_EQ(translation.Property(3).Text(), "A+");
  EXPECT_EQ(translation.Property(4).real, 1.0);
  EXPECT_EQ(translation.Property(6).type, 'D');
  EXPECT_EQ(Translated::P(box, "RotationOrder").Property(4).type, 'I');
  EXPECT_EQ(Translated::P(box, "RotationOrder").Property(4).integer, 5);
  // A model keeps a node's properties and the user's; the rest are its attribute's in FBX 7.
  EXPECT_EQ(Translated::P(box, "currentUVSet").Property(4).Text(), "map1");
  EXPECT_FALSE(Translated::P(box, "FieldOfView"));
  const FbxRecord red = t.Object("Material::Red");
  EXPECT_EQ(Translated::P(red, "Shown").PropertyCount(), 5u);
  const FbxRecord odd = Translated::P(red, "Odd");
  ASSERT_EQ(odd.PropertyCount(), 6u);
  EXPECT_EQ(odd.Property(5).Text(), "x");
  // Materials carry what FBX 7 readers require of them.
  EXPECT_TRUE(t.Object("Material::Red").Child("MultiLayer"));
  // A picture split over strings is joined; one that does not decode is left out (the file of
  // its name is read instead).
  EXPECT_EQ(t.Object("Video::Pic").Child("Content").Property(0).Text(), "\x89PNG");
  EXPECT_TRUE(t.Object("Video::Bad"));
  EXPECT_FALSE(t.Object("Video::Bad").Child("Content"));
}

TEST(Fbx6Scene, MayaCubeTwinsGiveTheSameObjects) {
  if (!std::filesystem::exists(kFixtures)) GTEST_SKIP() << "no public FBX files at " << kFixtures;
  for (const char* file : {"maya_cube_6100_ascii.fbx", "maya_cube_6100_binary.fbx"}) {
    SCOPED_TRACE(file);
    const Translated t(Slurp(kFixtures + file));
    ASSERT_EQ(t.Why(), "");
    const FbxRecord cube = t.Object("Model::pCube1");
    ASSERT_TRUE(cube);
    std::vector<double> vertices;
    ASSERT_TRUE(t.Object("Geometry::").Child("Vertices").Numbers(vertices));
    ASSERT_EQ(vertices.size(), 24u);
    EXPECT_EQ(vertices[0], -0.5);
    EXPECT_EQ(Translated::P(cube, "Lcl Scaling").Property(5).real, 1.0);
    const std::vector<std::string> links = t.Links();
    EXPECT_TRUE(Has(links, "OO Model::pCube1 0"));
    EXPECT_TRUE(Has(links, "OO Material::lambert1 Model::pCube1"));
    // The up axis of the file's settings, now at the top.
    EXPECT_EQ(Translated::P(t.File().Top("GlobalSettings"), "UpAxis").Property(4).integer, 1);
  }
}

// Blender's 6.1 rig: the skin deforms the geometry, each cluster keeps its indexes, weights and
// bind matrices, each take becomes a stack with a layer and curves on the bones' properties.
TEST(Fbx6Scene, SausageSkinAndTakes) {
  if (!std::filesystem::exists(kFixtures)) GTEST_SKIP() << "no public FBX files at " << kFixtures;
  const Translated t(Slurp(kFixtures + "blender_279_sausage_6100_ascii.fbx"));
  ASSERT_EQ(t.Why(), "");
  const std::vector<std::string> links = t.Links();
  EXPECT_TRUE(Has(links, "OO Deformer::Skin Skin Geometry::"));
  EXPECT_TRUE(Has(links, "OO SubDeformer::Cluster Skin Bottom Deformer::Skin Skin"));
  EXPECT_TRUE(Has(links, "OO Model::Bottom SubDeformer::Cluster Skin Bottom"));
  const FbxRecord cluster = t.Object("SubDeformer::Cluster Skin Bottom");
  ASSERT_TRUE(cluster);
  std::vector<double> indexes, weights, link;
  ASSERT_TRUE(cluster.Child("Indexes").Numbers(indexes));
  ASSERT_TRUE(cluster.Child("Weights").Numbers(weights));
  ASSERT_TRUE(cluster.Child("TransformLink").Numbers(link));
  ASSERT_FALSE(indexes.empty());
  EXPECT_EQ(indexes.size(), weights.size());
  EXPECT_EQ(indexes.front(), 36);
  EXPECT_EQ(link.size(), 16u);
  EXPECT_EQ(cluster.Child("Indexes").Property(0).type, 'i');
  EXPECT_EQ(t.Object("Model::Bottom").Property(2).Text(), "LimbNode");

  const FbxRecord spin = t.Object("AnimStack::Spin");
  ASSERT_TRUE(spin);
  EXPECT_EQ(Translated::P(spin, "LocalStart").Property(4).integer, -1924423249);
  EXPECT_EQ(Translated::P(spin, "LocalStop").Property(4).integer, 34639618500);
  int curveNodes = 0, curves = 0;
  for (FbxRecord o : t.File().Top("Objects").children()) {
    curveNodes += o.Name() == "AnimationCurveNode";
    curves += o.Name() == "AnimationCurve";
  }
  // 4 takes of the skeleton and its 3 bones with T, R and S; a curve per axis with keys.
  EXPECT_EQ(curveNodes, 4 * 4 * 3);
  EXPECT_EQ(curves, 4 * 4 * 3 * 3);
  // Spin's rotation of Bottom about x: 19 linear keys, from 90 degrees at 0.
  int found = 0;
  for (FbxRecord c : t.File().Top("Connections").children()) {
    if (c.PropertyCount() < 4 || c.Property(3).Text() != "d|X") continue;
    for (FbxRecord o : t.File().Top("Objects").children()) {
      if (o.Name() != "AnimationCurve" || o.Property(0).integer != c.Property(1).integer) continue;
      std::vector<int64_t> times;
      std::vector<float> values;
      std::vector<int32_t> flags;
      o.Child("KeyTime").Property(0).Values(times);
      o.Child("KeyValueFloat").Property(0).Values(values);
      o.Child("KeyAttrFlags").Property(0).Values(flags);
      if (times.size() == 19 && values.size() == 19 && times[4] == 7697693000 && std::abs(values[0] - 90.0f) < 1e-4) {
        ++found;
        EXPECT_EQ(flags, std::vector<int32_t>(19, 0x4));
      }
    }
  }
  EXPECT_EQ(found, 1);
}

}  // namespace
