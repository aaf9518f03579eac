// Screen-space ambient occlusion as a scene-graph effect: the model's depth goes into a float
// texture, an occlusion factor is computed per pixel from it on a screen quad, a shadow image is
// rendered, and the effect's children are drawn with a composition shader that multiplies their
// lit, textured colour by the occlusion factor and the shadow image.
#pragma once

#include <map>
#include <memory>
#include <osg/Camera>
#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osg/Switch>
#include <osg/Texture2D>
#include <osg/Uniform>
#include <osgFX/Effect>
#include <osgFX/Technique>
#include <osgUtil/CullVisitor>
#include <string>
#include <utility>
#include <vector>

// Process-wide tuning of the occlusion pass; the technique reads it when it builds its uniforms
// and again at every traversal. Only cameraMoved changes while running.
struct AOTuning {
  float loopMax = 30.0f;
  float depthOffset = 1e-9f;
  float colourBlend = 0.0f;
  float cameraMoved = 0.0f;
  float initRadiusInPixel = 0.05f;
  float fastOff = 0.0f;
  float artifactsRemoveCount = 1.0f;
  float speedUpLoop = 0.15f;
  float attenuationFactor = 0.8f;
  float depthCutOff = 0.03f;
  float depthCutOffConst = 0.019f;
  float radiusScaleStepFactor = 1.0f;
  float contrastNB = 1.0f;
  float contrast = 1.0f;
  float phiStep = 90.0f;
  float radiusMax = 3.0f;
  float subSampling = 1.0f;
  int firstWidth = 768;
  int firstHeight = 768;
  unsigned int shownShadowChild = 0;
  bool debugColours = false;
  unsigned int receiveShadowMask = 0x1;
  unsigned int castShadowMask = 0x2;
};

namespace osgFX {

class SSAO : public Effect {
 public:
  SSAO();
  SSAO(const SSAO& copy, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);

  osg::Object* cloneType() const override { return new SSAO(); }
  osg::Object* clone(const osg::CopyOp& op) const override { return new SSAO(*this, op); }
  bool isSameKindAs(const osg::Object* obj) const override { return dynamic_cast<const SSAO*>(obj) != nullptr; }
  const char* libraryName() const override { return "osgFX"; }
  const char* className() const override { return "SSAO"; }
  void accept(osg::NodeVisitor& nv) override {
    if (nv.validNodeMask(*this)) {
      nv.pushOntoNodePath(this);
      nv.apply(*this);
      nv.popFromNodePath();
    }
  }
  const char* effectName() const override { return "Screen Space Ambient Occlusion"; }
  const char* effectDescription() const override { return "SSAO : test implementation"; }
  const char* effectAuthor() const override { return "Dravik simulation team"; }

  // The process-wide tuning values (defined with the other statics).
  static AOTuning& Tuning();

  // The settings; the effect itself offers no way to change them, so the player's own code
  // (and its tests) fill them in before the effect first defines its techniques.
  osg::ref_ptr<osg::MatrixTransform> model;
  int mode = 2;
  osg::ref_ptr<osg::LightSource> lightSource;
  std::string lightTextureFile;

 protected:
  ~SSAO() override = default;
  bool define_techniques() override;
};

}  // namespace osgFX

class DefaultTechnique : public osgFX::Technique {
 public:
  DefaultTechnique(osgFX::Effect* effect, osg::MatrixTransform* model, int mode, osg::LightSource* light,
                   const std::string& lightTextureFile);

  bool validate(osg::State& state) const override { return osgFX::Technique::validate(state); }
  void traverse(osg::NodeVisitor& nv, osgFX::Effect* fx) override;

  // For tests and diagnostics: the targets and size of the first camera that drew the effect.
  osg::Uniform* GetUniform(const std::string& name) const;
  int RenderWidth() const { return first_.width; }
  int RenderHeight() const { return first_.height; }
  osg::Texture2D* TargetTexture(int target) const { return first_.targets[target - 1].texture.get(); }
  osg::Switch* ShadowSwitch() const { return shadowSwitch_.get(); }
  // How many cameras (or eyes of a stereo camera) draw the effect with targets of their own.
  size_t CameraCount() const { return views_.size(); }

 protected:
  osg::Node* getOverrideChild(int pass) override;
  void define_passes() override;

 private:
  struct RenderTarget {
    osg::ref_ptr<osg::Camera> camera;
    osg::ref_ptr<osg::Texture2D> texture;
    osg::ref_ptr<osg::StateSet> boundOn;
    int unit = 0;
    int width = 0;
    int height = 0;
  };
  // The last perspective frustum read from the viewing camera (near and far already widened).
  struct Perspective {
    bool known = false;
    double fovy = 0, aspect = 1, zNear = 0, zFar = 0;
  };
  // What one camera that draws the effect needs for itself: its render targets, their size,
  // its pose and frustum, and the uniforms that carry them. The first camera uses the node's
  // state set and the shared uniforms; every further one has a state set of its own, pushed
  // while it culls the effect, whose copies of the camera uniforms override the shared ones.
  struct CameraView {
    RenderTarget targets[3];
    int width = 0;
    int height = 0;
    float builtSubSampling = 1.0f;
    unsigned char builtDebugColours = 0;
    osg::Vec3 lastEye;
    osg::Vec3 lastDir;
    Perspective perspective;
    osg::ref_ptr<osg::StateSet> own;
    std::map<std::string, osg::ref_ptr<osg::Uniform>> uniforms;
  };

  osg::Uniform* MakeUniform(const std::string& name, float value);
  void AttachTo(osg::StateSet* ss, std::initializer_list<const char*> names);
  osg::Uniform* U(CameraView& view, const std::string& name);
  CameraView& ViewFor(osg::Camera* camera, osgUtil::CullVisitor* cv);
  void BuildTargets(CameraView& view, int w, int h);
  void BindTargets(CameraView& view);
  void BuildShadowSwitch();
  void SetTuningUniforms();
  void FollowViewport(CameraView& view, const osg::Viewport& vp);
  void FollowCamera(CameraView& view, const osg::Matrixd& projection, const osg::Matrixd& viewMatrix,
                    const osg::Viewport& vp);

  // Who draws with a view: a camera, culled by one cull visitor. The scene graph's one-camera
  // stereo culls the same camera once per eye, each eye with a cull visitor of its own.
  struct Drawer {
    osg::observer_ptr<osg::Camera> camera;
    osg::observer_ptr<osgUtil::CullVisitor> cull;
    CameraView* view = nullptr;
  };

  CameraView first_;
  std::vector<Drawer> views_;
  std::vector<std::unique_ptr<CameraView>> extraViews_;
  CameraView* current_ = &first_;
  osg::observer_ptr<osgFX::Effect> effect_;
  osg::ref_ptr<osg::MatrixTransform> model_;
  std::map<std::string, osg::ref_ptr<osg::Uniform>> uniforms_;
  osg::ref_ptr<osg::LightSource> light_;
  int mode_;
  std::string lightTextureFile_;
  osg::ref_ptr<osg::Switch> shadowSwitch_;
  unsigned char builtDebugColours_ = 0;
  bool warnedNoViewport_ = false;
};
