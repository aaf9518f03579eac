/*
 * Turns one Assimp mesh into an osg::Geometry by copying its vertex arrays and grouping its faces
 * into primitive sets. When the mesh has bones, that geometry is wrapped in a RigGeometry whose
 * influence map holds the weights of the bones the caller knows. Build is the entry: Geometry
 * fills the arrays and calls AddPrimitives, and Rig then takes the finished geometry as its
 * source. The material's unit-to-channel pairs decide which extra texture units reuse a UV array,
 * and its state set goes on both the source and the rig.
 */
#include "fbx/FbxMeshBuilder.h"

#include <assimp/mesh.h>

#include <algorithm>
#include <map>
#include <osgAnimation/RigGeometry>

#include "fbx/AssimpToOsg.h"

// The reinterpret_casts below hand Assimp's arrays straight to the osg array constructors, which
// is right only while the element types have the same size; a wider Assimp component type stops
// the build here instead.
static_assert(sizeof(aiVector3D) == sizeof(osg::Vec3), "positions are copied as they are");
static_assert(sizeof(aiColor4D) == sizeof(osg::Vec4), "colours are copied as they are");

osg::ref_ptr<osg::Geometry> FbxMeshBuilder::Build(const aiMesh& mesh, const FbxMaterialBuilder::Result& material,
                                                  const std::set<std::string>& knownBones) {
  // A rig takes its source's state set when it first deforms it, so the material goes there.
  osg::ref_ptr<osg::Geometry> geometry = Geometry(mesh, material);
  geometry->setStateSet(material.stateSet.get());
  // Without bones the plain geometry is the drawable; otherwise the caller gets the rig, and the
  // geometry remains only as the rig's source.
  if (mesh.mNumBones == 0) return geometry;
  osg::ref_ptr<osg::Geometry> rig = Rig(mesh, geometry.get(), knownBones);
  rig->setStateSet(material.stateSet.get());
  return rig;
}

osg::ref_ptr<osg::Geometry> FbxMeshBuilder::Geometry(const aiMesh& mesh, const FbxMaterialBuilder::Result& material) {
  osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
  geometry->setName(fbx::ToOsg(mesh.mName));
  const unsigned n = mesh.mNumVertices;
  geometry->setVertexArray(new osg::Vec3Array(n, reinterpret_cast<const osg::Vec3*>(mesh.mVertices)));
  if (mesh.mNormals)
    geometry->setNormalArray(new osg::Vec3Array(n, reinterpret_cast<const osg::Vec3*>(mesh.mNormals)),
                             osg::Array::BIND_PER_VERTEX);
  if (mesh.mColors[0])
    geometry->setColorArray(new osg::Vec4Array(n, reinterpret_cast<const osg::Vec4*>(mesh.mColors[0])),
                            osg::Array::BIND_PER_VERTEX);
  for (unsigned c = 0; c < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++c) {
    const aiVector3D* uv = mesh.mTextureCoords[c];
    if (!uv) continue;
    // Three-component channels keep their third value as a Vec3 array; a channel with any other
    // component count is copied as x and y only.
    if (mesh.mNumUVComponents[c] == 3) {
      geometry->setTexCoordArray(c, new osg::Vec3Array(n, reinterpret_cast<const osg::Vec3*>(uv)),
                                 osg::Array::BIND_PER_VERTEX);
      continue;
    }
    osg::ref_ptr<osg::Vec2Array> coords = new osg::Vec2Array(n);
    for (unsigned i = 0; i < n; ++i) (*coords)[i].set(uv[i].x, uv[i].y);
    geometry->setTexCoordArray(c, coords.get(), osg::Array::BIND_PER_VERTEX);
  }
  // A map on a unit without a channel of that number reads the channel the material names.
  for (const auto& [unit, channel] : material.unitChannels)
    if (!geometry->getTexCoordArray(unit) && geometry->getTexCoordArray(channel))
      geometry->setTexCoordArray(unit, geometry->getTexCoordArray(channel), osg::Array::BIND_PER_VERTEX);
  AddPrimitives(mesh, *geometry);
  return geometry;
}

void FbxMeshBuilder::AddPrimitives(const aiMesh& mesh, osg::Geometry& geometry) {
  // A triangulated mesh (the common case) is one set of triangles, its indices copied in one pass.
  const aiFace* faces = mesh.mFaces;
  const unsigned count = faces ? mesh.mNumFaces : 0;
  // The fast path needs every face to be a triangle: 4 triangles give one GL_TRIANGLES set of 12
  // indices filled by straight copies, while a single point, line or polygon sends the whole mesh
  // to the grouping below.
  if (count > 0 && std::all_of(faces, faces + count, [](const aiFace& f) { return f.mNumIndices == 3; })) {
    osg::ref_ptr<osg::DrawElementsUInt> set = new osg::DrawElementsUInt(GL_TRIANGLES, 3 * count);
    GLuint* out = &set->front();
    for (unsigned f = 0; f < count; ++f, out += 3) std::copy(faces[f].mIndices, faces[f].mIndices + 3, out);
    geometry.addPrimitiveSet(set.get());
    return;
  }
  // Keyed by face size, so the sets are added as points, then lines, then triangles; 10 triangles
  // and 2 lines give a GL_LINES set of 4 indices added before a GL_TRIANGLES set of 30.
  std::map<unsigned, osg::ref_ptr<osg::DrawElementsUInt>> bySize;
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    const aiFace& face = mesh.mFaces[f];
    if (face.mNumIndices == 0) continue;
    if (face.mNumIndices > 3) {
      // Polygons cannot share one primitive set; the reader triangulates, so these are rare.
      geometry.addPrimitiveSet(new osg::DrawElementsUInt(GL_POLYGON, face.mNumIndices, face.mIndices));
      continue;
    }
    osg::ref_ptr<osg::DrawElementsUInt>& set = bySize[face.mNumIndices];
    if (!set) {
      // Indexed by face size, which is 1 to 3 here; slot 0 is not read because empty faces were
      // skipped above.
      static const GLenum kModes[] = {0, GL_POINTS, GL_LINES, GL_TRIANGLES};
      set = new osg::DrawElementsUInt(kModes[face.mNumIndices]);
      if (face.mNumIndices == 3) set->reserve(3 * static_cast<size_t>(mesh.mNumFaces));
    }
    set->insert(set->end(), face.mIndices, face.mIndices + face.mNumIndices);
  }
  for (auto& [size, set] : bySize) geometry.addPrimitiveSet(set.get());
}

osg::ref_ptr<osg::Geometry> FbxMeshBuilder::Rig(const aiMesh& mesh, osg::Geometry* source,
                                                const std::set<std::string>& knownBones) {
  osg::ref_ptr<osgAnimation::VertexInfluenceMap> influences = new osgAnimation::VertexInfluenceMap;
  for (unsigned b = 0; b < mesh.mNumBones; ++b) {
    const aiBone* bone = mesh.mBones[b];
    const std::string name = fbx::ToOsg(bone->mName);
    // Influences of bones outside the scene's skeletons are dropped, and two bones with one name
    // fill one influence list through the map's operator[].
    if (!knownBones.count(name)) continue;
    osgAnimation::VertexInfluence& influence = (*influences)[name];
    influence.setName(name);
    // Only weights whose vertex id is below mNumVertices reach the list; the others are dropped.
    for (unsigned w = 0; w < bone->mNumWeights; ++w)
      if (bone->mWeights[w].mVertexId < mesh.mNumVertices)
        influence.emplace_back(bone->mWeights[w].mVertexId, bone->mWeights[w].mWeight);
  }
  osg::ref_ptr<osgAnimation::RigGeometry> rig = new osgAnimation::RigGeometry;
  rig->setName(source->getName());
  rig->setSourceGeometry(source);
  rig->setInfluenceMap(influences.get());
  return rig;
}
