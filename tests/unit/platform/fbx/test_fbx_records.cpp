// The FBX record reader: hand-made binary files of both offset widths and ASCII files of both
// array forms, the public 6.1 and 7.5 twins of one scene read to the same numbers, and hostile
// frames and counts refused with a line.
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FbxBinaryBuilder.h"
#include "fbx/FbxAssimpInput.h"
#include "fbx/FbxImportFlags.h"
#include "fbx/FbxRecords.h"

namespace {

using fbxtest::Binary;
using fbxtest::Little;
using fbxtest::Str;

const std::string kFixtures = DRAVIK_SOURCE_DIR "/../shared/fixtures/fbx/";

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, which the
// settings test below skips.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Concatenates each double's eight bytes as the machine holds them, the raw payload of a binary
// 'd' array; {1, -2, 3.25} gives the 24 bytes that the Vertices leaf declares.
std::string Doubles(const std::vector<double>& v) {
  std::string out;
  for (double d : v) out += std::string(reinterpret_cast<const char*>(&d), 8);
  return out;
}

// Deflates with zlib into a buffer 64 bytes larger than the input, since a stream of a few bytes
// can come out longer than its input; compress takes the room in `length` and returns the bytes
// written there, so the buffer is cut to that.
std::string Packed(const std::string& raw) {
  std::string out(raw.size() + 64, '\0');
  uLongf length = out.size();
  compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  out.resize(length);
  return out;
}

// Builds in binary the scene that kSmallText gives as text, so the reader's tree can be compared
// across encodings; the version picks the offset width the builder writes.
std::string SmallBinary(uint32_t version) {
  Binary b(version);
  b.Record("Objects", 0, "", [&] {
    // A binary object name holds the name and the class joined by the bytes 0 and 1, where ASCII
    // writes "Model::Box"; the test still expects three properties, with "Mesh" third.
    b.Record("Model", 3, "L" + Little(42, 8) + Str(std::string("Box\0\1Model", 10)) + Str("Mesh"), [&] {
      b.Record("Properties70", 0, "", [&] {
        // Seven properties: four strings, a double 1.5, a float whose bits the test reads back as
        // 2, and an int -3, so each scalar type lands in `real` or `integer`.
        b.Leaf("P", 7,
               Str("Lcl Translation") + Str("Lcl Translation") + Str("") + Str("A") + "D" +
                   Doubles({1.5}).substr(0, 8) + "F" + Little(0x40000000, 4) + "I" + Little(-3u, 4));
      });
    });
    // Raw array: 3 elements, encoding 0, 24 bytes of payload (3 × 8).
    b.Leaf("Vertices", 1, "d" + Little(3, 4) + Little(0, 4) + Little(24, 4) + Doubles({1, -2, 3.25}));
    const std::string ints = Little(7, 4) + Little(-8u, 4);
    const std::string packed = Packed(ints);
    // Packed array: 2 elements, encoding 1, byte length taken from the deflated stream rather than
    // 2 × 4.
    b.Leaf("PolygonVertexIndex", 1, "i" + Little(2, 4) + Little(1, 4) + Little(packed.size(), 4) + packed);
    // A boolean byte, a two-byte -2 and 2^40, matching "T,-2,1099511627776" in the text twin; the
    // 64-bit value checks that nothing is cut to 32 bits.
    b.Leaf("Flags", 3, "C\x01Y" + Little(-2, 2) + "L" + Little(1ull << 40, 8));
  });
  // One "OO" link from object 42 to 0, the only C record, so its Next() must be false.
  b.Record("Connections", 0, "", [&] { b.Leaf("C", 3, Str("OO") + "L" + Little(42, 8) + "L" + Little(0, 8)); });
  return b.Finish();
}

// The text twin: the array in "*3 { a: }" form with a space after its brace, the scalars as bare
// values, and a ';' comment line inside Connections that must not become a record.
const std::string kSmallText =
    "; FBX 7.5.0 project file\n"
    "FBXHeaderExtension:  {\n\tFBXVersion: 7500\n}\n"
    "Objects:  {\n"
    "\tModel: 42, \"Model::Box\", \"Mesh\" {\n"
    "\t\tProperties70:  {\n"
    "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1.5,2,-3\n"
    "\t\t}\n\t}\n"
    "\tVertices: *3 {\n\t\ta: 1,-2,3.25\n\t} \n"
    "\tPolygonVertexIndex: *2 {\n\t\ta: 7,-8\n\t}\n"
    "\tFlags: T,-2,1099511627776\n"
    "}\n"
    "Connections:  {\n\t;Model::Box, Model::RootNode\n\tC: \"OO\",42,0\n}\n";

// The same small scene as a binary file of each offset width and as ASCII gives the same tree.
TEST(FbxRecords, BinaryBothWidthsAndAsciiReadAlike) {
  for (const std::string& data : {SmallBinary(7400), SmallBinary(7500), kSmallText}) {
    FbxRecords file;
    ASSERT_EQ(file.Read(data), "");
    // Each binary is built again here only to tell which width the loop holds; the text declares
    // 7500.
    EXPECT_EQ(file.Version(), data == kSmallText ? 7500u : (data == SmallBinary(7400) ? 7400u : 7500u));
    const FbxRecord objects = file.Top("Objects");
    const FbxRecord model = objects.Child("Model");
    ASSERT_EQ(model.PropertyCount(), 3u);
    EXPECT_EQ(model.Property(0).integer, 42);
    EXPECT_EQ(model.Property(2).Text(), "Mesh");
    const FbxRecord p = model.Child("Properties70").Child("P");
    ASSERT_EQ(p.PropertyCount(), 7u);
    EXPECT_EQ(p.Property(0).Text(), "Lcl Translation");
    EXPECT_EQ(p.Property(3).Text(), "A");
    EXPECT_DOUBLE_EQ(p.Property(4).real, 1.5);
    EXPECT_DOUBLE_EQ(p.Property(5).real, 2);
    EXPECT_EQ(p.Property(6).integer, -3);
    std::vector<double> v;
    ASSERT_TRUE(objects.Child("Vertices").Property(0).Values(v));
    EXPECT_EQ(v, (std::vector<double>{1, -2, 3.25}));
    std::vector<int32_t> idx;
    ASSERT_TRUE(objects.Child("PolygonVertexIndex").Property(0).Values(idx));
    EXPECT_EQ(idx, (std::vector<int32_t>{7, -8}));
    const FbxRecord flags = objects.Child("Flags");
    ASSERT_EQ(flags.PropertyCount(), 3u);
    EXPECT_EQ(flags.Property(1).integer, -2);
    EXPECT_EQ(flags.Property(2).integer, 1ll << 40);
    const FbxRecord link = file.Top("Connections").Child("C");
    EXPECT_EQ(link.Property(0).Text(), "OO");
    EXPECT_EQ(link.Property(1).integer, 42);
    // No second C record and no "Absent" child: both give a record that tests false instead of
    // failing.
    EXPECT_FALSE(link.Next());
    EXPECT_FALSE(objects.Child("Absent"));
  }
}

// A 6.x list runs over lines and may mix letters among its numbers (the keys of a curve); a long
// one is one array property, a short one stays values: both read as the same numbers.
TEST(FbxRecords, Ascii6ListsLongAndShort) {
  // 101 values, 0 to 100, with a line break and tabs after every tenth, so the list spans lines.
  std::string longList, expectWords;
  for (int i = 0; i < 100; ++i) longList += std::to_string(i) + (i % 10 == 9 ? ",\n\t\t" : ",");
  longList += "100";
  // Vertices is the long list; Short has three values; Key starts on the next line and mixes
  // letters L, C and n among its numbers, followed by 40 bare commas.
  const std::string text = "Model: \"Model::a\", \"Mesh\" {\n\tVertices: " + longList +
                           "\n\tShort: 1,2.5,3\n\tKey: \n\t\t0,1.5,L,7,2,C,n" + std::string(40, ',') +
                           "\n\tKeyCount: 3\n}\n";
  FbxRecords file;
  ASSERT_EQ(file.Read(text), "");
  const FbxRecord model = file.Top("Model");
  const FbxRecord vertices = model.Child("Vertices");
  // The long list becomes a single array property of type 'a'.
  ASSERT_EQ(vertices.PropertyCount(), 1u);
  EXPECT_EQ(vertices.Property(0).type, 'a');
  std::vector<double> v;
  ASSERT_TRUE(vertices.Numbers(v));
  ASSERT_EQ(v.size(), 101u);
  EXPECT_EQ(v[57], 57);
  ASSERT_TRUE(model.Child("Short").Numbers(v));
  EXPECT_EQ(v, (std::vector<double>{1, 2.5, 3}));
  // Numbers() reads the three scalar properties the same way it reads the single array.
  EXPECT_EQ(model.Child("Short").PropertyCount(), 3u);
  const FbxRecord key = model.Child("Key");
  std::vector<std::string_view> words;
  // 0, 1.5, L, 7, 2, C, n: seven values, and the 40 trailing commas add none.
  ASSERT_EQ(key.PropertyCount(), 7u);  // empty values between commas are not values
  EXPECT_EQ(key.Property(2).Text(), "L");
  EXPECT_EQ(model.Child("KeyCount").Property(0).integer, 3);
}

// A binary 6.x file writes a list as one scalar property a value: a long run of one type is one
// 's' property, read as the same numbers; a short run, or one of mixed types, stays scalars. The
// file written again keeps the run's count.
TEST(FbxRecords, BinaryScalarRunsAreOneProperty) {
  // Forty 'D' scalars of i × 0.5, one run of a single type; `mixed` alternates a 'C' boolean
  // (holding the byte 'L') with a 'D' 1.0, so its types differ.
  std::string doubles, mixed;
  for (int i = 0; i < 40; ++i) doubles += "D" + Doubles({i * 0.5});
  for (int i = 0; i < 40; ++i) mixed += i % 2 ? "D" + Doubles({1.0}) : std::string("C") + "L";
  Binary b(6100);
  b.Record("Objects", 0, "", [&] {
    b.Leaf("Vertices", 40, doubles);
    b.Leaf("Key", 40, mixed);
    b.Leaf("Short", 3, "I" + Little(1, 4) + "I" + Little(2, 4) + "I" + Little(3, 4));
  });
  FbxRecords file;
  ASSERT_EQ(file.Read(b.Finish()), "");
  const FbxRecord objects = file.Top("Objects");
  const FbxRecord vertices = objects.Child("Vertices");
  ASSERT_EQ(vertices.PropertyCount(), 1u);
  // The 40 doubles fold into one 's' property.
  EXPECT_EQ(vertices.Property(0).type, 's');
  std::vector<double> v;
  ASSERT_TRUE(vertices.Numbers(v));
  ASSERT_EQ(v.size(), 40u);
  // Element 7 is 7 × 0.5.
  EXPECT_EQ(v[7], 3.5);
  EXPECT_EQ(objects.Child("Key").PropertyCount(), 40u);
  EXPECT_EQ(objects.Child("Short").PropertyCount(), 3u);
  FbxRecords again;
  // Writes the file again without the records named Short and reads that back; the run must keep
  // its 40 values and Key its 40 properties.
  ASSERT_EQ(again.Read(file.Without([](const FbxRecord& r) { return r.Name() == "Short"; })), "");
  ASSERT_TRUE(again.Top("Objects").Child("Vertices").Numbers(v));
  EXPECT_EQ(v.size(), 40u);
  EXPECT_FALSE(again.Top("Objects").Child("Short"));
  EXPECT_EQ(again.Top("Objects").Child("Key").PropertyCount(), 40u);
}

struct Twin {
  const char* a;
  const char* b;
};

// The numbers of the meshes of one scene written by one exporter as 6.1 and 7.5, binary and ASCII.
TEST(FbxRecords, PublicTwinsHoldTheSameVertices) {
  // The public files live outside this test's folder; without them the test skips rather than
  // fails.
  if (!std::filesystem::exists(kFixtures)) GTEST_SKIP() << "no public FBX files at " << kFixtures;
  // The third pair crosses both version and encoding.
  const Twin twins[] = {{"maya_cube_7500_binary.fbx", "maya_cube_7500_ascii.fbx"},
                        {"maya_cube_6100_binary.fbx", "maya_cube_6100_ascii.fbx"},
                        {"maya_cube_7500_binary.fbx", "maya_cube_6100_ascii.fbx"}};
  for (const Twin& t : twins) {
    std::vector<double> va, vb;
    for (const char* name : {t.a, t.b}) {
      FbxRecords file;
      ASSERT_EQ(file.Read(Slurp(kFixtures + name)), "") << name;
      EXPECT_EQ(file.Version(), std::string(name).find("6100") != std::string::npos ? 6100u : 7500u) << name;
      FbxRecord vertices;
      // Takes the Vertices of the first object that has one; the guard keeps later objects from
      // replacing it.
      for (FbxRecord object : file.Top("Objects").children())
        if (!vertices) vertices = object.Child("Vertices");
      ASSERT_TRUE(vertices) << name;
      // `name` is one of the two pointers in the pair, so this pointer comparison sends the first
      // file's numbers to va and the second's to vb.
      ASSERT_TRUE(vertices.Numbers(name == t.a ? va : vb)) << name;
    }
    // 8 corners × 3 coordinates.
    ASSERT_EQ(va.size(), 24u) << t.a;
    for (std::size_t i = 0; i < va.size(); ++i) EXPECT_NEAR(va[i], vb[i], 1e-6) << t.a << " " << t.b << " " << i;
  }
}

// Two trees of records alike: names, nesting, property types and every value, arrays compared by
// their elements whatever their encoding. Empty when alike, else where they differ.
std::string Unlike(const FbxRecord& a, const FbxRecord& b) {
  // Returns at the first difference, naming the record where it was found, so a failure points at
  // a place in the tree.
  if (a.Name() != b.Name() || a.PropertyCount() != b.PropertyCount()) return std::string(a.Name()) + ": record";
  for (std::size_t i = 0; i < a.PropertyCount(); ++i) {
    const FbxProperty &pa = a.Property(i), &pb = b.Property(i);
    if (pa.type != pb.type || pa.count != pb.count) return std::string(a.Name()) + ": property type";
    if (pa.IsArray()) {
      std::vector<double> va, vb;
      // A pair that both fail to decode counts as alike, as does a pair with equal elements in any
      // encoding.
      if (pa.Values(va) != pb.Values(vb) || va != vb) return std::string(a.Name()) + ": array values";
    } else if (pa.Text() != pb.Text() || pa.integer != pb.integer || !(pa.real == pb.real || pa.real != pa.real)) {
      return std::string(a.Name()) + ": value";
    }
  }
  // Walks both child lists in step; recursion covers the whole subtree.
  FbxRecord ca = a.FirstChild(), cb = b.FirstChild();
  for (; ca && cb; ca = ca.Next(), cb = cb.Next())
    if (const std::string why = Unlike(ca, cb); !why.empty()) return why;
  // If one list still has children after the other runs out, the trees differ.
  return ca || cb ? std::string(a.Name()) + ": children" : std::string();
}

// The meshes Assimp makes of a file, with the reader's import settings: each one's vertices.
std::vector<std::vector<float>> AssimpMeshes(const std::string& data) {
  Assimp::Importer importer;
  // Same importer setup and flags as the reader, so the meshes are the ones the reader would get.
  fbx::ConfigureImporter(importer);
  const aiScene* scene = importer.ReadFileFromMemory(data.data(), data.size(), fbx::kImportFlags, "fbx");
  std::vector<std::vector<float>> meshes;
  // A failed import gives an empty list.
  for (unsigned m = 0; scene && m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    std::vector<float>& v = meshes.emplace_back();
    for (unsigned i = 0; i < mesh->mNumVertices; ++i)
      v.insert(v.end(), {mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z});
    // The face count goes in as a last float, so a difference in faces shows up even when the
    // vertices match.
    v.push_back(static_cast<float>(mesh->mNumFaces));
  }
  return meshes;
}

// A binary file written with its packed arrays unpacked holds the same records and values, and
// Assimp makes the same meshes of it; an array whose packed bytes are broken stays as it was.
TEST(FbxRecords, PackedArraysWrittenUnpacked) {
  std::vector<std::pair<std::string, std::string>> files{{"small 7400", SmallBinary(7400)},
                                                         {"small 7500", SmallBinary(7500)}};
  for (const char* name : {"maya_human_ik_7400_binary.fbx", "maya_kenney_character_7700_binary.fbx",
                           "blender_279_sausage_7400_binary.fbx", "max_geometry_transform_7700_binary.fbx"})
    if (std::ifstream(kFixtures + name)) files.emplace_back(name, Slurp(kFixtures + name));
  const std::string assimpModels = "/usr/share/assimp/models/FBX/";
  for (const char* name : {"animation_with_skeleton.fbx", "boxWithCompressedCTypeArray.FBX", "huesitos.fbx"})
    if (std::ifstream(assimpModels + name)) files.emplace_back(name, Slurp(assimpModels + name));
  std::size_t packedSeen = 0;
  for (const auto& [name, data] : files) {
    FbxRecords file;
    ASSERT_EQ(file.Read(data), "") << name;
    // A predicate that drops nothing, with unpacking on: every packed array is written out raw.
    const std::string unpacked = file.Without([](const FbxRecord&) { return false; }, true);
    FbxRecords again;
    ASSERT_EQ(again.Read(unpacked), "") << name;
    EXPECT_EQ(Unlike(file.Root(), again.Root()), "") << name;
    // Builds a record from its index and walks its properties; no property of the rewritten file
    // may still be packed.
    for (std::size_t i = 0; i < again.RecordCount(); ++i)
      for (const FbxProperty& p : FbxRecord(&again, static_cast<uint32_t>(i))) EXPECT_EQ(p.encoding, 0) << name;
    for (std::size_t i = 0; i < file.RecordCount(); ++i)
      for (const FbxProperty& p : FbxRecord(&file, static_cast<uint32_t>(i))) packedSeen += p.encoding == 1;
    // The prefix test leaves out the two built files, which hold no mesh for Assimp to compare.
    if (name.rfind("small", 0) != 0) EXPECT_EQ(AssimpMeshes(data), AssimpMeshes(unpacked)) << name;
  }
  // Unless enough packed arrays were seen, the checks above would pass without testing anything.
  EXPECT_GT(packedSeen, 10u) << "the files hold packed arrays";
  // A packed array whose stream is cut short is written as the file has it.
  Binary b(7500);
  // Four doubles deflated, then the last three bytes cut, with the declared length matching the
  // cut bytes so that the record itself still reads.
  const std::string packed = Packed(Doubles({1, 2, 3, 4}));
  b.Record("Objects", 0, "", [&] {
    b.Leaf("Vertices", 1,
           "d" + Little(4, 4) + Little(1, 4) + Little(packed.size() - 3, 4) + packed.substr(0, packed.size() - 3));
  });
  FbxRecords broken;
  ASSERT_EQ(broken.Read(b.Finish()), "");
  FbxRecords kept;
  ASSERT_EQ(kept.Read(broken.Without([](const FbxRecord&) { return false; }, true)), "");
  const FbxProperty& p = kept.Top("Objects").Child("Vertices").Property(0);
  // The broken stream cannot be unpacked, so it is written packed, byte for byte.
  EXPECT_EQ(p.encoding, 1);
  EXPECT_EQ(p.Text(), packed.substr(0, packed.size() - 3));
}

// Assimp's global settings, key by key, as text.
std::vector<std::string> Settings(const std::string& data) {
  Assimp::Importer importer;
  fbx::ConfigureImporter(importer);
  const aiScene* scene = importer.ReadFileFromMemory(data.data(), data.size(), fbx::kImportFlags, "fbx");
  std::vector<std::string> settings;
  for (unsigned i = 0; scene && scene->mMetaData && i < scene->mMetaData->mNumProperties; ++i) {
    const aiMetadataEntry& e = scene->mMetaData->mValues[i];
    std::string value = std::to_string(e.mType) + ":";
    if (e.mType == AI_INT32) value += std::to_string(*static_cast<const int32_t*>(e.mData));
    if (e.mType == AI_FLOAT) value += std::to_string(*static_cast<const float*>(e.mData));
    if (e.mType == AI_DOUBLE) value += std::to_string(*static_cast<const double*>(e.mData));
    if (e.mType == AI_UINT64) value += std::to_string(*static_cast<const uint64_t*>(e.mData));
    if (e.mType == AI_AISTRING) value += static_cast<const aiString*>(e.mData)->C_Str();
    settings.push_back(std::string(scene->mMetaData->mKeys[i].C_Str()) + "=" + value);
  }
  if (scene) settings.push_back("meshes=" + std::to_string(scene->mNumMeshes));
  return settings;
}

// A file without geometry comes to Assimp with its global settings alone, from which Assimp takes
// the settings it takes from the whole file, in both encodings.
TEST(FbxRecords, AFileWithoutGeometryGivesAssimpItsSettingsOnly) {
  // Z up, front axis -y, inches; two joints, one constraint and links, but no geometry.
  const std::string zUp = R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
}
GlobalSettings:  {
	Version: 1000
	Properties70:  {
		P: "UpAxis", "int", "Integer", "",2
		P: "UpAxisSign", "int", "Integer", "",1
		P: "FrontAxis", "int", "Integer", "",1
		P: "FrontAxisSign", "int", "Integer", "",-1
		P: "UnitScaleFactor", "double", "Number", "",2.54
	}
}
Definitions:  {
	ObjectType: "Model" {
		Count: 2
	}
}
Objects:  {
	Model: 10, "Model::Hips", "LimbNode" {
		Properties70:  {
			P: "Lcl Translation", "Lcl Translation", "", "A",0,90,0
		}
	}
	Model: 11, "Model::Spine", "LimbNode" {
	}
	Constraint: 12, "Constraint::Look", "Character" {
	}
}
Connections:  {
	C: "OO",10,0
	C: "OO",11,10
}
)";
  std::vector<std::pair<std::string, std::string>> files{{"z up", zUp}};
  // If the file is missing, Slurp gives an empty string and the loop skips it.
  if (std::filesystem::exists(kFixtures))
    files.emplace_back("maya_human_ik", Slurp(kFixtures + "maya_human_ik_7400_binary.fbx"));
  for (const auto& [name, data] : files) {
    if (data.empty()) continue;
    FbxRecords file;
    ASSERT_EQ(file.Read(data), "") << name;
    // Builds the input Assimp is given from the records.
    const std::string input = FbxAssimpInput::Make(file);
    ASSERT_FALSE(input.empty()) << name;
    FbxRecords given;
    ASSERT_EQ(given.Read(input), "") << name;
    // No object survives into Assimp's input.
    EXPECT_FALSE(given.Top("Objects").FirstChild()) << name;
    // An ASCII file's lines without braces stay: links to objects Assimp does not find, which it skips.
    if (file.IsBinary()) EXPECT_FALSE(given.Top("Connections").FirstChild()) << name;
    const std::vector<std::string> settings = Settings(data);
    // More than five entries proves the settings really came through, so the equality below means
    // something.
    ASSERT_GT(settings.size(), 5u) << name;
    EXPECT_EQ(Settings(input), settings) << name;
  }
  // AI_INT32 is 1 in Assimp's metadata types; 2 is the file's UpAxis.
  EXPECT_EQ(Settings(zUp).front(), "UpAxis=1:2");
}

// Records made in code beside the file's own: new values, a record moved to another parent and
// one removed, a property added to a record whose properties are not the last ones.
TEST(FbxRecords, RecordsBuiltInCode) {
  FbxRecords file;
  ASSERT_EQ(file.Read(kSmallText), "");
  const FbxRecord objects = file.Top("Objects");
  // New records and properties are made beside those read from kSmallText; Integer is static,
  // while Array and Text go through the file.
  const FbxRecord curve = file.AddRecord(objects, "AnimationCurve");
  file.AddProperty(curve, FbxRecords::Integer(7));
  const FbxRecord keys = file.AddRecord(curve, "KeyValueFloat");
  file.AddProperty(keys, file.Array(std::vector<double>{0.5, 2}));
  // KeyValueFloat was added after curve's first property, yet this second one still belongs to
  // curve.
  file.AddProperty(curve, file.Text("AnimCurve::"));
  EXPECT_EQ(curve.PropertyCount(), 2u);
  EXPECT_EQ(curve.Property(1).Text(), "AnimCurve::");
  std::vector<float> v;
  ASSERT_TRUE(keys.Property(0).Values(v));
  EXPECT_EQ(v, (std::vector<float>{0.5f, 2}));
  const FbxRecord vertices = objects.Child("Vertices");
  // Moves the file's Vertices under the new curve.
  file.Move(vertices, curve);
  EXPECT_EQ(vertices.Parent(), curve);
  EXPECT_FALSE(objects.Child("Vertices"));
  EXPECT_EQ(curve.Child("Vertices"), vertices);
  file.Move(curve, vertices);  // below itself: refused
  EXPECT_EQ(curve.Parent(), objects);
  file.Remove(objects.Child("Flags"));
  std::vector<std::string_view> names;
  for (FbxRecord r : objects.children()) names.push_back(r.Name());
  // Vertices now sits under the curve, and Flags is gone.
  EXPECT_EQ(names, (std::vector<std::string_view>{"Model", "PolygonVertexIndex", "AnimationCurve"}));
  file.Remove(objects.Child("AnimationCurve"));
  // After the last child is removed, a new record still goes to the end of the list.
  file.AddRecord(objects, "Last");
  names.clear();
  for (FbxRecord r : objects.children()) names.push_back(r.Name());
  EXPECT_EQ(names, (std::vector<std::string_view>{"Model", "PolygonVertexIndex", "Last"}));
}

TEST(FbxRecords, HostileBinaryRefused) {
  // Each case is one leaf's property bytes with its declared property count, and the exact line
  // Read must return.
  struct Case {
    const char* label;
    std::string props;
    int count;
    const char* why;
  } cases[] = {
      {"string past its record", "S" + Little(50, 4) + "abc", 1, "a string property runs past its record"},
      {"more properties than bytes", "I" + Little(1, 4), 9, "a record counts more properties than its bytes can hold"},
      {"unknown type", "Q1234", 1, "a property of unknown type"},
      {"raw array of the wrong length", "i" + Little(3, 4) + Little(0, 4) + Little(8, 4) + std::string(8, '\0'), 1,
       "an array's length is not its elements' length"},
      {"packed array claiming billions",
       "d" + Little(4000000000u, 4) + Little(1, 4) + Little(8, 4) + std::string(8, 'x'), 1,
       "a packed array claims more elements than its bytes can hold"},
  };
  for (const Case& c : cases) {
    Binary b;
    // Wraps the bad leaf in Objects, so each case fails on its properties alone.
    b.Record("Objects", 0, "", [&] { b.Leaf("Bad", c.count, c.props); });
    FbxRecords file;
    EXPECT_EQ(file.Read(b.Finish()), c.why) << c.label;
  }
  // A packed array that is no zlib stream reads as a record but decodes to nothing.
  Binary b;
  // Eight bytes that are not a zlib stream, declared packed.
  b.Record("Objects", 0, "", [&] { b.Leaf("V", 1, "i" + Little(2, 4) + Little(1, 4) + Little(8, 4) + "xxxxxxxx"); });
  FbxRecords file;
  ASSERT_EQ(file.Read(b.Finish()), "");
  std::vector<int32_t> v;
  // The stream is decoded only when values are asked for, so Read succeeds and Values fails.
  EXPECT_FALSE(file.Top("Objects").Child("V").Property(0).Values(v));
}

TEST(FbxRecords, DeepNestingRefusedInBothForms) {
  Binary b;
  // Records N at levels 0 to 70, deeper than the 64-level limit.
  std::function<void(int)> nest = [&](int level) {
    b.Record("N", 0, "", [&] {
      if (level < 70) nest(level + 1);
    });
  };
  nest(0);
  FbxRecords file;
  EXPECT_EQ(file.Read(b.Finish()), "records nested deeper than 64 levels");
  std::string text;
  // The same depth as text: 70 opening records and their 70 braces.
  for (int i = 0; i < 70; ++i) text += "N: {\n";
  text += std::string(70, '}');
  EXPECT_EQ(file.Read(text), "records nested deeper than 64 levels");
}

TEST(FbxRecords, HostileAsciiRefused) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"Vertices: *4000000000 {\n a: 1,2,3\n}\n", "an array counts more values than its text holds"},
      {"Vertices: *3 {\n b: 1,2,3\n}\n", "an array's braces hold no \"a:\" list"},
      {"Vertices: *3 {\n a: 1,2,3\n", "the file ends inside an array"},
      {"Model: \"abc {\n}\n", "a quoted text is not closed"},
      {"Model: 1 {\n  P: 2\n", "the file ends inside a record"},
      {"}\n", "a closing brace without its record"},
  };
  // Each case is a whole file, and each must be refused with its exact reason.
  for (const auto& c : cases) {
    FbxRecords file;
    EXPECT_EQ(file.Read(c.text), c.why) << c.text;
  }
}

}  // namespace
