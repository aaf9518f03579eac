// The scene's component for 3D models and the named matrix transforms inside them: loading,
// unloading, re-parenting, cloning, transforms, textures, colours and geometry edits, all by
// name through the shared name search in the root group.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/StateSet>
#include <osg/ref_ptr>
#include <string>
#include <string_view>
#include <vector>

#include "Scene/Graphic/GraphicSceneClassObserver.h"
#include "base/Observer.h"

class GraphicSceneClass : public Base::HasObserver<GraphicSceneClassObserver> {
 public:
  explicit GraphicSceneClass(osg::ref_ptr<osg::Group> root);
  ~GraphicSceneClass() override;

  bool Reset() { return true; }
  GraphicSceneClassObserver* GetObserver() const { return observer_; }

  // Structure.
  bool Add3DObject(const std::string& path);
  bool UnloadObject(const std::string& name);
  bool RConnectObjectTo(const std::string& object, const std::string& target);
  bool Clone(const std::string& source, const std::string& newName, const std::string& suffix);
  std::string GetParent(const std::string& name);
  bool AddShadowedGroup(const std::string& name);
  bool SetShadowMask(const std::string& name, uint32_t mask);
  bool RSetVisible(const std::string& name, bool visible);

  // Transforms: R works on the object's own matrix, A on world matrices; angles in radians.
  bool RGetPosition(std::string_view name, float& x, float& y, float& z);
  bool RGetRotate(const std::string& name, float& x, float& y, float& z, float& w);
  bool RGetScale(const std::string& name, float& x, float& y, float& z);
  bool AGetPosition(const std::string& name, float& x, float& y, float& z);
  bool RSetPosition(std::string_view name, float x, float y, float z);
  bool RSetRotate(std::string_view name, float ax, float ay, float az);
  bool RSetRotate2(const std::string& name, float a1, float x1, float y1, float z1, float a2, float x2, float y2,
                   float z2, float a3, float x3, float y3, float z3);
  bool RSetScale(std::string_view name, float x, float y, float z);
  bool RResetObject(const std::string& name, bool dropPosition, bool dropRotation, bool dropScale);
  bool RSetAt(const std::string& first, const std::string& second);
  bool ASetAt(const std::string& first, const std::string& second);

  // Textures, colours and geometry edits.
  bool RChangeTexture(const std::string& name, const std::string& file, int unit);
  bool SetTextureFromStream(const std::string& name, std::istream& stream, const std::string& extension, int unit);
  bool RSetColor(const std::string& name, float r, float g, float b, float a);
  bool RTextureDraw(const std::string& name, int x, int y, float r, float g, float b, float a, bool markDirty,
                    int unit);
  bool RSetTexturePosition(const std::string& name, float du, float dv, int unit);
  bool RSetTexturePointPosition(const std::string& name, int index, float du, float dv);
  bool RSetVertexPosition(const std::string& name, int index, float dx, float dy, float dz);
  bool SetVolumeTexture(const std::string& name);
  bool ChangeShaderUniform(const std::string& name, const std::string& uniform, float value);

  // Animation paths of the object's transforms, and morphs built from shapes of the scene.
  bool GotoAnimation(const std::string& name, float time, bool all);
  bool SetPauseAnimation(const std::string& name, bool pause, bool all);
  bool SetPivotPointAnimation(const std::string& name, float x, float y, float z);
  void CreateMorph(const std::string& newName, const std::string& base, const std::vector<std::string>& targets);
  void GotoMorphState(const std::string& name, const std::vector<float>& weights);

  // Bounds, intersections and selection. The box is minimum x, y, z, maximum x, y, z, centre
  // x, y, z; all zero when the object is missing or has no valid box.
  std::array<float, 9> GetBoundingBox(const std::string& name, bool world);
  bool RTestIntersects(const std::string& first, const std::string& second, float unused);
  bool RTestIntersects2(const std::string& first, const std::string& second, float unused);
  bool RTestLineIntersects(float x1, float y1, float z1, float x2, float y2, float z2, const std::string& excluded,
                           std::string& hitName, float result[6]);
  bool SelectObject(const std::string& name, const std::string& mode);

  // The folder of the four images of the 3D test texture ("#SampleImagesDir").
  void SetSampleImagesDir(const std::string& dir) { sampleImagesDir_ = dir; }
  // The 3D test texture's state set, or null when no graphics context can be made.
  osg::ref_ptr<osg::StateSet> BuildVolumeTextureState() const;

  // The byte stored for a colour channel: clamped to 0..1, times 255, truncated; NaN gives 0.
  static uint8_t ChannelByte(float c);

 private:
  // The common find pattern, for the first match as a matrix transform.
  osg::MatrixTransform* Find(std::string_view name);
  bool FindTwo(const std::string& first, const std::string& second, bool bypassSecond, osg::MatrixTransform*& a,
               osg::MatrixTransform*& b, osg::Matrixd& worldB);

  osg::ref_ptr<osg::Group> root_;
  std::string sampleImagesDir_ = "./Images/";
};
