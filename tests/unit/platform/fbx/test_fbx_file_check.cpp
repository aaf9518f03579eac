// The FBX file check on small hand-made files: binary records framed right and wrong, arrays,
// the Connections' object chains of both forms (depth bound, loops, multiplying paths).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FbxBinaryBuilder.h"
#include "fbx/FbxFileCheck.h"

namespace {

using fbxtest::Binary;
using fbxtest::Little;
using fbxtest::Str;

// Builds the three raw properties of a binary "C" record: the link type "OO" as a two-byte string,
// then the child and parent ids as 8-byte 'L' integers, so each caller passes a count of 3.
std::string Link(uint64_t child, uint64_t parent) {
  return "S" + Little(2, 4) + "OO" + "L" + Little(child, 8) + "L" + Little(parent, 8);
}

// An empty string means the file passes; any other result is the reason it was refused, matched
// word for word below.
std::string Check(const std::string& data) { return FbxFileCheck::Check(data.data(), data.size()); }

// Model 1000+k hangs below model 999+k, and the first below the root 0. With models = 3, the links
// are 1000→0, 1001→1000 and 1002→1001, so the chain is as deep as its model count. The loop link
// puts 1000 below 1002 and closes the ring 1000→1002→1001→1000.
std::string BinaryChain(int models, bool loop) {
  Binary b;
  b.Record("Connections", 0, "", [&] {
    for (int k = 0; k < models; ++k) b.Leaf("C", 3, Link(1000 + k, k ? 999 + k : 0));
    if (loop) b.Leaf("C", 3, Link(1000, 1000 + models - 1));
  });
  return b.Finish();
}

TEST(FbxFileCheck, BinaryRecordsFramedRightPass) {
  Binary b;
  b.Record("Objects", 0, "", [&] {
    b.Leaf("Name", 1, "S" + Little(3, 4) + "abc");
    // An array of type 'd': 2 elements, encoding 0 (stored raw), 16 bytes, which is 2 doubles of 8
    // bytes each, so the length check holds.
    b.Leaf("Values", 1, "d" + Little(2, 4) + Little(0, 4) + Little(16, 4) + std::string(16, '\0'));
    // Three properties, matching the count of 3: a 1-byte 'C', a 2-byte 'Y' and a 4-byte 'I'.
    b.Leaf("Flags", 3, "C\x01Y" + Little(7, 2) + "I" + Little(9, 4));
  });
  EXPECT_EQ(Check(b.Finish()), "");
}

TEST(FbxFileCheck, BrokenBinaryFramesRefused) {
  // Each case puts its props into one leaf with the given count. For example, "fewer properties
  // than counted" holds one 'I' but counts 2, and the array cases declare element count, encoding
  // and byte length in that order.
  struct Case {
    const char* label;
    std::string props;
    int count;
    const char* why;
  } cases[] = {
      {"string past its record", "S" + Little(50, 4) + "abc", 1, "a property runs past its record"},
      {"fewer properties than counted", "I" + Little(1, 4), 2, "a record holds fewer properties than it counts"},
      {"unknown type", "Q1234", 1, "a property of unknown type"},
      {"raw array of the wrong length", "i" + Little(3, 4) + Little(0, 4) + Little(8, 4) + std::string(8, '\0'), 1,
       "an array's length is not its elements' length"},
      {"packed array that is no zlib stream", "i" + Little(2, 4) + Little(1, 4) + Little(8, 4) + std::string(8, 'x'), 1,
       "a packed array does not unpack to its elements' length"},
      {"array of unknown encoding", "i" + Little(2, 4) + Little(5, 4) + Little(8, 4) + std::string(8, '\0'), 1,
       "an array of unknown encoding"},
  };
  for (const Case& c : cases) {
    Binary b;
    // Each bad leaf sits inside a well-framed Objects record, so the only fault is the leaf's own.
    b.Record("Objects", 0, "", [&] { b.Leaf("Bad", c.count, c.props); });
    EXPECT_EQ(Check(b.Finish()), c.why) << c.label;
  }
}

TEST(FbxFileCheck, RecordEndsOutsideItsParentRefused) {
  Binary b;
  b.Record("Objects", 0, "", [&] { b.Leaf("Child", 0, ""); });
  std::string data = b.Finish();
  // The header is 27 bytes (23 of magic, 4 of version). Objects' head adds 13 bytes at version
  // 7400 (three 4-byte words and a name length) and 7 for its name, so offset 47 is the child's
  // end-offset word. Setting it to the file size puts the child's end past Objects' end.
  data.replace(27 + 13 + 7, 4, Little(data.size(), 4));  // the child's end offset
  EXPECT_EQ(Check(data), "a record ends outside the record that holds it");
}

TEST(FbxFileCheck, NestedListWithoutNullRecordRefused) {
  Binary b;
  b.Record("Objects", 0, "", [&] { b.Leaf("Child", 0, ""); });
  std::string data = b.Finish();
  // The file ends with the 6-byte "footer" and the 13-byte top-level null record. One byte before
  // those is the last byte of the 13-byte null record that closes Objects' list.
  data[data.size() - 6 - 13 - 1] = 'x';  // inside the null record closing Objects' list
  EXPECT_EQ(Check(data), "a nested record list is not closed by a null record");
}

TEST(FbxFileCheck, DeepNestingRefused) {
  Binary b;
  // Levels 0 to 70 nest 71 records, deeper than the 64 that the check allows.
  std::function<void(int)> nest = [&](int level) {
    b.Record("N", 0, "", [&] {
      if (level < 70) nest(level + 1);
    });
  };
  nest(0);
  EXPECT_EQ(Check(b.Finish()), "records nested deeper than 64 levels");
}

// Assimp reads any file starting "Kaydara FBX Binary" as binary, whatever the rest of the magic.
TEST(FbxFileCheck, BinaryByItsFirst18Bytes) {
  Binary b;
  b.Record("Objects", 0, "", [&] { b.Leaf("Bad", 1, "S" + Little(50, 4) + "abc"); });
  std::string data = b.Finish();
  // Bytes 18 and 19 follow the text "Kaydara FBX Binary". Changing them still leaves the file read
  // as binary, so the check reaches the bad property. A 20-byte prefix is shorter than the 27-byte
  // header.
  data.replace(18, 2, "N!");
  EXPECT_EQ(Check(data), "a property runs past its record");
  EXPECT_EQ(Check(data.substr(0, 20)), "a binary file shorter than its header");
}

TEST(FbxFileCheck, ConnectionChainsBoundedAndWithoutLoops) {
  // 1000 models make a chain 1000 levels deep, which passes; one more is refused.
  EXPECT_EQ(Check(BinaryChain(1000, false)), "");
  EXPECT_EQ(Check(BinaryChain(1001, false)), "objects hang deeper than 1000 levels through the connections");
  EXPECT_EQ(Check(BinaryChain(3, true)), "the connections hang an object below itself");
  // The text form gives the same loop: 5 below 6 and 6 below 5.
  const std::string text = "Connections:  {\n\tC: \"OO\",5,6\n\tC: \"OO\",6,5\n}\n";
  EXPECT_EQ(Check(text), "the connections hang an object below itself");
}

// Assimp links objects by every "C" but property-to-property and object-to-property ones, and
// reads an id by the digits it starts with: a loop written so is one.
TEST(FbxFileCheck, LinksAsAssimpTakesThem) {
  const struct {
    const char* type;
    const char* child;
    const char* why;
  } cases[] = {
      {"OO", "5", "the connections hang an object below itself"},
      {"", "5", "the connections hang an object below itself"},
      {"XY", "5", "the connections hang an object below itself"},
      {"OO", "5x", "the connections hang an object below itself"},
      {"OP", "5", ""},
      {"PP", "5", ""},
      {"OO", "x5", ""},
  };
  for (const auto& c : cases) {
    // The first link hangs 6 below 5. The case's link hangs its child below 6 with a fourth
    // property, "p". A loop results only when the child reads as id 5 and the type still counts as
    // an object link. "5x" starts with the digits 5; "x5" starts with no digits.
    const std::string text =
        std::string("Connections:  {\n\tC: \"OO\",6,5\n\tC: \"") + c.type + "\"," + c.child + ",6,\"p\"\n}\n";
    EXPECT_EQ(Check(text), c.why) << c.type << " " << c.child;
  }
  // The binary form gives the link type as a string of any length, including empty. Here only "OP"
  // leaves the link out.
  for (const std::string type : {"OO", "", "XYZ", "OP"}) {
    Binary b;
    b.Record("Connections", 0, "", [&] {
      b.Leaf("C", 3, Link(6, 5));
      b.Leaf("C", 3, "S" + Little(type.size(), 4) + type + "L" + Little(5, 8) + "L" + Little(6, 8));
    });
    EXPECT_EQ(Check(b.Finish()), type == "OP" ? "" : "the connections hang an object below itself") << type;
  }
}

// Models each below both models of the level above: the paths from the root, each a node of
// Assimp's, double with every level.
std::string Lattice(int levels, bool doubledMaterialLink = false) {
  // Level 0's two models hang below the root. Each model of level L ≥ 1 (ids 1000+2L and 1001+2L)
  // hangs below both ids 998+2L and 999+2L, the models of level L-1. A model of level L thus has
  // 2^L paths from the root.
  std::string objects = "Objects:  {\n", links = "Connections:  {\n";
  for (int level = 0; level < levels; ++level)
    for (int k = 0; k < 2; ++k) {
      const int id = 1000 + 2 * level + k;
      objects += "\tModel: " + std::to_string(id) + ", \"Model::m" + std::to_string(id) + "\", \"Null\" {\n\t}\n";
      for (int p = 0; p < (level ? 2 : 1); ++p)
        links += "\tC: \"OO\"," + std::to_string(id) + "," + std::to_string(level ? 998 + 2 * level + p : 0) + "\n";
    }
  objects += "\tMaterial: 5, \"Material::m\", \"\" {\n\t}\n";
  // Material 5 hangs below model 1000, once or twice.
  for (int i = 0; i < (doubledMaterialLink ? 2 : 1); ++i) links += "\tC: \"OO\",5,1000\n";
  return objects + "}\n" + links + "}\n";
}

TEST(FbxFileCheck, ConnectionsThatMultiplyNodesRefused) {
  // 12 levels give 2·(2^12−1) = 8,190 paths, 8,166 beyond the 24 models, which is under 10,000. 22
  // levels give about 8.4 million.
  EXPECT_EQ(Check(Lattice(12)), "");  // 8,190 paths for 24 models
  EXPECT_EQ(Check(Lattice(22)), "the connections make more than 10000 nodes beyond the file's models");
  // A link written twice: a model's makes two nodes, a material's nothing more.
  EXPECT_EQ(Check(Lattice(1, true)), "");
  const std::string twice =
      "Objects:  {\n\tModel: 7, \"Model::a\", \"Null\" {\n\t}\n}\n"
      "Connections:  {\n\tC: \"OO\",7,0\n\tC: \"OO\",7,0\n}\n";
  // The same model-to-parent link written twice is refused for a model, while the doubled material
  // link above passes.
  EXPECT_EQ(Check(twice), "the connections link a model below the same parent twice");
}

TEST(FbxFileCheck, TwoBonesOfOneNameRefused) {
  for (const char* second : {"Bone1", "Bone2"}) {
    Binary b;
    b.Record("Objects", 0, "", [&] {
      // A binary model name holds the name, a "\0\1" separator and the class; the check reports
      // the name part only.
      b.Leaf("Model", 3, "L" + Little(1, 8) + Str(std::string("Bone1\0\1Model", 12)) + Str("LimbNode"));
      b.Leaf("Model", 3, "L" + Little(2, 8) + Str(second + std::string("\0\1Model", 7)) + Str("LimbNode"));
      // A model of type "Mesh" named Bone2 does not clash with the LimbNode Bone2, so only the
      // "Bone1" run is refused.
      b.Leaf("Model", 3, "L" + Little(3, 8) + Str(std::string("Bone2\0\1Model", 12)) + Str("Mesh"));
    });
    EXPECT_EQ(Check(b.Finish()), std::string(second) == "Bone1" ? "two bones named \"Bone1\"" : "") << second;
  }
  const std::string text =
      "Objects:  {\n\tModel: 1, \"Model::Hip\", \"LimbNode\" {\n\t}\n\tModel: 2, \"Model::Hip\", \"LimbNode\" "
      "{\n\t}\n}\n";
  EXPECT_EQ(Check(text), "two bones named \"Hip\"");
}

// A cluster links to its skin, the skin to the geometry of 4 vertices (12 coordinates).
std::string Skinned(int32_t index, bool packed) {
  Binary b;
  // The Indexes array holds two ints: the given index, then 0. Cast to uint32_t, −1 is written as
  // all ones and read back as −1.
  std::string indexes = Little(static_cast<uint32_t>(index), 4) + Little(0, 4);
  if (packed) {
    // Compresses the 8 index bytes with zlib into a 64-byte buffer, trimmed to the compressed
    // size. The array then uses encoding 1 with that byte length.
    std::string out(64, '\0');
    uLongf length = out.size();
    compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(indexes.data()),
             indexes.size());
    out.resize(length);
    indexes = "i" + Little(2, 4) + Little(1, 4) + Little(out.size(), 4) + out;
  } else {
    indexes = "i" + Little(2, 4) + Little(0, 4) + Little(8, 4) + indexes;
  }
  b.Record("Objects", 0, "", [&] {
    b.Record("Geometry", 3, "L" + Little(10, 8) + Str("Strip") + Str("Mesh"), [&] {
      // 12 doubles (96 bytes) are 4 vertices of three coordinates each, so 3 is the last valid
      // index; 4 and −1 fall outside.
      b.Leaf("Vertices", 1, "d" + Little(12, 4) + Little(0, 4) + Little(96, 4) + std::string(96, '\0'));
    });
    b.Leaf("Deformer", 3, "L" + Little(11, 8) + Str("Skin") + Str("Skin"));
    b.Record("Deformer", 3, "L" + Little(12, 8) + Str("Cluster") + Str("Cluster"),
             [&] { b.Leaf("Indexes", 1, indexes); });
  });
  b.Record("Connections", 0, "", [&] {
    // Skin 11 hangs below geometry 10, and cluster 12 below skin 11. Through this chain the check
    // ties the cluster's indexes to the geometry's vertices.
    b.Leaf("C", 3, Link(11, 10));
    b.Leaf("C", 3, Link(12, 11));
  });
  return b.Finish();
}

TEST(FbxFileCheck, SkinClustersNameVerticesOfTheirMesh) {
  for (bool packed : {false, true}) {
    EXPECT_EQ(Check(Skinned(3, packed)), "") << packed;
    EXPECT_EQ(Check(Skinned(4, packed)), "a skin cluster names a vertex its mesh does not have") << packed;
    EXPECT_EQ(Check(Skinned(-1, packed)), "a skin cluster names a vertex its mesh does not have") << packed;
  }
}

// A skin (11) of clusters 12 and 13, each with vertices, and cluster 14 without any; bones Bone1
// (20) and Bone2 (21), and a null also named Bone1 (22); a second skin (15). The links given.
std::string SkinOf(const std::string& links) {
  // Clusters 12 and 13 each name vertices 0 and 1; cluster 14 names none.
  const std::string cluster = "\", \"Cluster\" {\n\t\tIndexes: *2 {\n\t\t\ta: 0,1\n\t\t}\n\t}\n";
  return "Objects:  {\n"
         "\tDeformer: 11, \"Deformer::Skin\", \"Skin\" {\n\t}\n"
         "\tDeformer: 15, \"Deformer::Other\", \"Skin\" {\n\t}\n"
         "\tDeformer: 12, \"SubDeformer::A" +
         cluster + "\tDeformer: 13, \"SubDeformer::B" + cluster +
         "\tDeformer: 14, \"SubDeformer::C\", \"Cluster\" {\n\t}\n"
         "\tModel: 20, \"Model::Bone1\", \"LimbNode\" {\n\t}\n"
         "\tModel: 21, \"Model::Bone2\", \"LimbNode\" {\n\t}\n"
         "\tModel: 22, \"Model::Bone1\", \"Null\" {\n\t}\n"
         "}\nConnections:  {\n" +
         links + "}\n";
}

// Assimp gives a mesh a bone for each cluster of its skin and finds them again by name: one bone
// twice in a skin is refused, whichever way the file writes it.
TEST(FbxFileCheck, ASkinNamingABoneTwiceRefused) {
  // Both vertex-holding clusters hang below skin 11. Each case adds links that put bones below
  // clusters.
  const std::string base = "\tC: \"OO\",12,11\n\tC: \"OO\",13,11\n";
  const struct {
    const char* what;
    std::string links, why;
  } cases[] = {
      {"one bone a cluster", base + "\tC: \"OO\",20,12\n\tC: \"OO\",21,13\n", ""},
      {"a cluster linked to its skin twice", base + "\tC: \"OO\",12,11\n\tC: \"OO\",20,12\n",
       "a skin names the bone \"Bone1\" twice"},
      {"two clusters on one bone", base + "\tC: \"OO\",20,12\n\tC: \"OO\",20,13\n",
       "a skin names the bone \"Bone1\" twice"},
      {"two clusters on models of one name", base + "\tC: \"OO\",20,12\n\tC: \"OO\",22,13\n",
       "a skin names the bone \"Bone1\" twice"},
      {"a bone linked to its cluster twice", base + "\tC: \"OO\",20,12\n\tC: \"OO\",20,12\n", ""},
      {"a cluster without vertices on another's bone",
       base + "\tC: \"OO\",14,11\n\tC: \"OO\",20,12\n\tC: \"OO\",20,14\n", "a skin names the bone \"Bone1\" twice"},
      {"a cluster without vertices", base + "\tC: \"OO\",14,11\n\tC: \"OO\",20,12\n\tC: \"OO\",21,14\n", ""},
      {"one bone in two skins", "\tC: \"OO\",12,11\n\tC: \"OO\",13,15\n\tC: \"OO\",20,12\n\tC: \"OO\",20,13\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Check(SkinOf(c.links)), c.why) << c.what;
  // A binary file's cluster linked to its skin twice.
  for (int links : {1, 2}) {
    Binary b;
    b.Record("Objects", 0, "", [&] {
      b.Leaf("Deformer", 3, "L" + Little(11, 8) + Str("Skin") + Str("Skin"));
      b.Record("Deformer", 3, "L" + Little(12, 8) + Str("Cluster") + Str("Cluster"),
               [&] { b.Leaf("Indexes", 1, "i" + Little(1, 4) + Little(0, 4) + Little(4, 4) + Little(0, 4)); });
      b.Leaf("Model", 3, "L" + Little(20, 8) + Str(std::string("Hip\0\1Model", 10)) + Str("LimbNode"));
    });
    b.Record("Connections", 0, "", [&] {
      // A second identical link puts cluster 12 below the skin twice. Its one bone Hip then counts
      // twice, as in the text case of the same kind.
      for (int k = 0; k < links; ++k) b.Leaf("C", 3, Link(12, 11));
      b.Leaf("C", 3, Link(20, 12));
    });
    EXPECT_EQ(Check(b.Finish()), links == 1 ? "" : "a skin names the bone \"Hip\" twice");
  }
}

}  // namespace
