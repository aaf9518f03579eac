// Normal-mapped materials of loaded models: the exporter's material descriptions on a model's
// top node name the materials with a bump map; every geometry of such a material gets the
// "relief" program, its tangent space and the uniforms it reads.
#pragma once

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osg/Program>
#include <osg/Shader>
#include <osg/ref_ptr>
#include <string>
#include <vector>

// Loads a shader's source from the file found through the data file path; when there is none it
// prints "File "<file>" not found." and leaves the shader empty. True when loaded.
bool LoadShaderFile(osg::Shader* shader, const std::string& file);

struct MaterialData {
  std::string name;
  float bumpDepth = 1.0f;
  int bumpUnit = -1;
  float specularFactor = 0.0f;
  int specularUnit = -1;
  bool bumpSeen = false;
};

class BumpMaterial {
 public:
  BumpMaterial();
  virtual ~BumpMaterial();
  BumpMaterial(const BumpMaterial&) = delete;
  BumpMaterial& operator=(const BumpMaterial&) = delete;

  // Reads the model's material descriptions and sets up the geometries of each bump material.
  void apply(osg::Node* model);
  // The values of one description, or nothing for the bare marker line and for text without a
  // first line end (exposed for tests).
  static bool ParseDescription(const std::string& description, MaterialData& out);

  void ApplyMaterial(osg::Node* model, const MaterialData& data);
  void SetupGeometry(osg::Geometry* geometry, const MaterialData& data);
  void SetLightUniforms(osg::Geometry* geometry);

  // Loads one shader source found through the data file path and says so.
  static void LoadShader(osg::Shader* shader, const std::string& file);
  osg::Program* GetProgram() const { return program_->get(); }

 private:
  static osg::ref_ptr<osg::Program> CreateProgram(const std::string& name);

  osg::ref_ptr<osg::Program>* program_;
};

// The geometries below a node whose state set is named like the material (the material name
// may carry one extra character, such as a carriage return left from a line end).
class FindGeometryByMaterialName : public osg::NodeVisitor {
 public:
  explicit FindGeometryByMaterialName(const std::string& material);
  void apply(osg::Geode& geode) override;

  std::string material;
  std::vector<osg::Geometry*> result;
};

// The light sources reachable from the groups above a node: below each group above it, every
// light source, through plain groups, and through matrix transforms only while no plain group
// was entered on the way down.
class FindLights : public osg::NodeVisitor {
 public:
  FindLights();
  void apply(osg::Geode& geode) override;
  void apply(osg::Group& group) override;

  class FindInChildren : public osg::NodeVisitor {
   public:
    explicit FindInChildren(std::vector<osg::LightSource*>* result);
    void apply(osg::Node& node) override;
    void apply(osg::Geode& geode) override;
    void apply(osg::LightSource& light) override;
    void apply(osg::MatrixTransform& node) override;
    void apply(osg::Group& group) override;

    std::vector<osg::LightSource*>* result;
    bool transformFlag = true;

   private:
    void EnterGroup(osg::Group& group);
  };

  std::vector<osg::LightSource*> result;
  FindInChildren inChildren{&result};
};

// The local-to-world matrix of a node along the path from the first root met going up.
class WorldCoordOfNodeVisitor : public osg::NodeVisitor {
 public:
  WorldCoordOfNodeVisitor();
  void apply(osg::Node& node) override;

  osg::Matrixd matrix;
  bool done = false;
};
