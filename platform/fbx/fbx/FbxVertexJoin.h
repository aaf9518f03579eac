// Identical vertices of an imported mesh made one, as Assimp's own joining step makes them: a
// vertex is an earlier one when its position is the same number and its normal, tangents, UV
// channels and colour sets each lie within 1e-5 of that one's (the latest such earlier vertex when
// several do). Vertices no face uses are dropped; faces, bone weights and morph targets follow.
// One hashed pass: Assimp's step also fills a spatial sort of every mesh first, which cost more
// than the whole import of a large mesh.
#pragma once

struct aiMesh;
struct aiScene;

class FbxVertexJoin {
 public:
  static void Join(aiMesh& mesh);
  static void Join(aiScene& scene);
};
