/*
 * Runs ambient occlusion as an osgFX effect with a single technique. For each viewing camera the
 * technique keeps three pre-render targets: a normal-depth image of the model, an occlusion image
 * computed from it on a screen quad, and a shadow image drawn through a switch of parallel-split
 * shadow scenes that all cameras share. The effect's own state set composites them with the mode's
 * composition program. Uniforms live once in a shared map, and each camera after the first gets
 * overriding copies of the per-camera ones in a state set of its own. Every cull goes through
 * traverse, which finds or makes the camera's view, rebuilds it on size, subsampling or debug
 * changes, updates its uniforms and sets current_ for getOverrideChild.
 */
#include "Scene/Effects/AO/SSAO.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <osg/CullFace>
#include <osg/Geode>
#include <osg/PolygonMode>
#include <osg/Program>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osgDB/ReadFile>
#include <osgShadow/ParallelSplitShadowMap>
#include <osgShadow/ShadowedScene>
#include <osgUtil/CullVisitor>

#include "Scene/Effects/AO/AOShaders.h"
#include "Scene/Effects/AO/FragmentShaderGeneratorPSSM.h"

namespace osgFX {

SSAO::SSAO() = default;

// A copy shares the effect base and starts with the default settings.
SSAO::SSAO(const SSAO& copy, const osg::CopyOp& op) : Effect(copy, op) {}

// Adds one technique, handing it the effect's model, mode, light and light texture file as they
// stand when techniques are defined.
bool SSAO::define_techniques() {
  addTechnique(new DefaultTechnique(this, model.get(), mode, lightSource.get(), lightTextureFile));
  return true;
}

}  // namespace osgFX

namespace {

// TuningValues returns its values in this order, and both lists are walked by index, so they must
// keep the same length and order; each has sixteen entries.
const char* const kTuningNames[] = {"algPESSAO_LoopMaxUniform",
                                    "algPESSAO_DEPTH_OFFSETUniform",
                                    "algPESSAO_COLOR_BLENDUniform",
                                    "algPESSAO_CamMoveAOUniform",
                                    "algPESSAO_InitRadiusInPixel",
                                    "algPESSAO_FastOff",
                                    "algPESSAO_ArtifactsRemove_CNT",
                                    "algPESSAO_SpeedUpILoop",
                                    "algPESSAO_AttenuationFactor",
                                    "algPESSAO_DepthCutOffUniform",
                                    "algPESSAO_DepthCutOffUniform_Const",
                                    "algPESSAO_RadiusScaleStepFactorUniform",
                                    "algPESSAO_contrastUniformNB",
                                    "contrastUniform",
                                    "phiStepUniform",
                                    "radiusMaxUniform"};

// The uniforms that describe one camera's view and targets: every camera that draws the effect
// beyond the first carries its own copies.
const char* const kCameraUniforms[] = {"nearUniform",           "farUniform",
                                       "camAspectRatioUniform", "imagePlaneLeftUniform",
                                       "imagePlaneUpUniform",   "camDirUniform",
                                       "camPosUniform",         "metricNearFarPlanePixelResolutionUniform",
                                       "textureSizeUniform",    "textureSubSamplingFactorUniform",
                                       "viewportOriginUniform"};

// The tuning values in the order of kTuningNames, as the uniforms carry them.
std::vector<float> TuningValues(const AOTuning& t) {
  // Two values are reshaped on the way. contrastNB is scaled by 0.2, and contrast becomes its
  // eighth raised to the power 0.25, so a contrast of 8 gives 1.0 and a contrast of 0.5 gives 0.5.
  return {t.loopMax,
          t.depthOffset,
          t.colourBlend,
          t.cameraMoved,
          t.initRadiusInPixel,
          t.fastOff,
          t.artifactsRemoveCount,
          t.speedUpLoop,
          t.attenuationFactor,
          t.depthCutOff,
          t.depthCutOffConst,
          t.radiusScaleStepFactor,
          0.2f * t.contrastNB,
          std::pow(t.contrast * 0.125f, 0.25f),
          t.phiStep,
          t.radiusMax};
}

// A 32-bit float RGBA render texture of the given size, using the given filter for both
// minification and magnification, with border clamping outside it.
osg::ref_ptr<osg::Texture2D> FloatTexture(int w, int h, osg::Texture::FilterMode filter) {
  osg::ref_ptr<osg::Texture2D> t = new osg::Texture2D;
  t->setTextureSize(w, h);
  t->setInternalFormat(GL_RGBA32F_ARB);
  t->setSourceFormat(GL_RGBA);
  t->setSourceType(GL_FLOAT);
  t->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_BORDER);
  t->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_BORDER);
  t->setFilter(osg::Texture::MIN_FILTER, filter);
  t->setFilter(osg::Texture::MAG_FILTER, filter);
  return t;
}

// Renders into the texture through a frame buffer object before the main view. The absolute
// reference frame keeps the camera free of the transforms above it, and the fill polygon mode
// keeps a wireframe or point setting higher up out of the target.
osg::ref_ptr<osg::Camera> TargetCamera(osg::Texture2D* texture, int w, int h, GLbitfield clear,
                                       const osg::Vec4& clearColour) {
  osg::ref_ptr<osg::Camera> c = new osg::Camera;
  c->setClearColor(clearColour);
  c->setClearMask(clear);
  c->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
  c->setViewport(0, 0, w, h);
  c->setRenderOrder(osg::Camera::PRE_RENDER);
  c->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
  c->attach(osg::Camera::COLOR_BUFFER0, texture);
  c->getOrCreateStateSet()->setAttribute(
      new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::FILL));
  return c;
}

// A texture standing in for a model's own texture on units 0 and 1: white wherever it is read,
// so an untextured model keeps its lit colour.
osg::ref_ptr<osg::Texture2D> PlaceholderTexture(const osg::Vec4& texel, GLenum internalFormat, GLenum type) {
  osg::ref_ptr<osg::Image> image = new osg::Image;
  image->allocateImage(1, 1, 1, GL_RGBA, type);
  if (type == GL_FLOAT) {
    *reinterpret_cast<osg::Vec4*>(image->data()) = texel;
  } else {
    // Byte texels are rounded: 1.0 becomes 255 and 0.5 becomes 128.
    for (int i = 0; i < 4; ++i) image->data()[i] = static_cast<unsigned char>(texel[i] * 255.0f + 0.5f);
  }
  osg::ref_ptr<osg::Texture2D> t = new osg::Texture2D(image.get());
  t->setInternalFormat(internalFormat);
  t->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_BORDER);
  t->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_BORDER);
  // The border is white too, so reads outside the single texel still return white.
  t->setBorderColor(osg::Vec4(1, 1, 1, 1));
  t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
  t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
  return t;
}

// Turning off the unit's 1D and 3D modes leaves the 2D texture as the one the unit uses, even if a
// 1D or 3D texture is enabled higher up.
void SetTexture2DOnly(osg::StateSet* ss, int unit, osg::Texture2D* t) {
  ss->setTextureAttributeAndModes(unit, t, osg::StateAttribute::ON);
  ss->setTextureMode(unit, GL_TEXTURE_1D, osg::StateAttribute::OFF);
  ss->setTextureMode(unit, GL_TEXTURE_3D, osg::StateAttribute::OFF);
}

osg::ref_ptr<osg::Program> MakeProgram(const std::string& vertex, const std::string& fragment) {
  osg::ref_ptr<osg::Program> p = new osg::Program;
  // A stage whose text is empty is left out of the program.
  if (!vertex.empty()) p->addShader(new osg::Shader(osg::Shader::VERTEX, vertex));
  if (!fragment.empty()) p->addShader(new osg::Shader(osg::Shader::FRAGMENT, fragment));
  return p;
}

}  // namespace

DefaultTechnique::DefaultTechnique(osgFX::Effect* effect, osg::MatrixTransform* model, int mode,
                                   osg::LightSource* light, const std::string& lightTextureFile)
    : effect_(effect), model_(model), light_(light), mode_(mode), lightTextureFile_(lightTextureFile) {
  // The first view records the subsampling, size and debug flag it was built with, and
  // FollowViewport compares against these to decide whether to rebuild.
  const AOTuning& tuning = osgFX::SSAO::Tuning();
  first_.builtSubSampling = tuning.subSampling;
  first_.width = tuning.firstWidth;
  first_.height = tuning.firstHeight;
  builtDebugColours_ = tuning.debugColours ? 1 : 0;
  first_.builtDebugColours = builtDebugColours_;

  // 1. The uniforms with their first values.
  const std::vector<float> values = TuningValues(tuning);
  for (size_t i = 0; i < values.size(); ++i) MakeUniform(kTuningNames[i], values[i]);
  // Near and far start at the float extremes and keep those values until a cull with a readable
  // perspective projection sets them.
  MakeUniform("nearUniform", FLT_MIN);
  MakeUniform("farUniform", FLT_MAX);
  MakeUniform("camAspectRatioUniform", 1.0f);
  MakeUniform("textureSubSamplingFactorUniform", tuning.subSampling);
  uniforms_["imagePlaneLeftUniform"] = new osg::Uniform("imagePlaneLeftUniform", osg::Vec3(0, 1, 0));
  uniforms_["imagePlaneUpUniform"] = new osg::Uniform("imagePlaneUpUniform", osg::Vec3(0, 0, 1));
  uniforms_["camDirUniform"] = new osg::Uniform("camDirUniform", osg::Vec3(0, 1, 0));
  uniforms_["camPosUniform"] = new osg::Uniform("camPosUniform", osg::Vec3(0, 0, 0));
  uniforms_["lightDirUniform"] = new osg::Uniform("lightDirUniform", osg::Vec3(0, 1, 0));
  uniforms_["metricNearFarPlanePixelResolutionUniform"] =
      new osg::Uniform("metricNearFarPlanePixelResolutionUniform", osg::Vec2(1, 1));
  uniforms_["textureSizeUniform"] = new osg::Uniform("textureSizeUniform", osg::Vec2(1, 1));
  uniforms_["viewportOriginUniform"] = new osg::Uniform("viewportOriginUniform", osg::Vec2(0, 0));

  // 2. The render targets for the first size.
  first_.targets[0].unit = 4;
  // The target units are normal-depth on 4, occlusion on 2 and shadow on 3, matching the sampler
  // numbers set below.
  first_.targets[1].unit = 2;
  first_.targets[2].unit = 3;
  BuildTargets(first_, tuning.firstWidth, tuning.firstHeight);

  // 3. The composition's state on the effect node.
  osg::StateSet* ss = effect->getOrCreateStateSet();
  // Units 0 and 1 get white placeholders, so samplerText0 and samplerText1 read white wherever the
  // model supplies no texture of its own.
  for (int unit = 0; unit < 2; ++unit)
    SetTexture2DOnly(ss, unit, PlaceholderTexture(osg::Vec4(1, 1, 1, 1), GL_RGBA, GL_UNSIGNED_BYTE).get());
  // The first view binds its targets on the effect's state set; views made later bind on state
  // sets of their own.
  for (RenderTarget& t : first_.targets) t.boundOn = ss;
  BindTargets(first_);
  // 4. The composition program of the mode.
  ss->setAttributeAndModes(
      MakeProgram(AOShaders::CompositionVertex(mode_), AOShaders::CompositionFragment(mode_)).get());
  const char* const samplers[] = {"samplerText0",  "samplerText1",       "samplerRTScene",
                                  "samplerShadow", "samplerNormalDepth", "samplerLightHDR"};
  // Each sampler's unit is its index: samplerRTScene reads unit 2 (occlusion), samplerShadow unit
  // 3 (shadow), samplerNormalDepth unit 4 (normal-depth) and samplerLightHDR unit 5 (light
  // texture).
  for (int i = 0; i < 6; ++i) ss->addUniform(new osg::Uniform(samplers[i], i));
  osg::ref_ptr<osg::Image> lightImage;
  if (!lightTextureFile_.empty()) {
    lightImage = osgDB::readRefImageFile(lightTextureFile_);
    if (!lightImage) std::cout << "NOT find image file for texture " << lightTextureFile_ << std::endl;
  }
  // When no file is named, or the file fails to load, an empty image stands in, so unit 5 is bound
  // in every case.
  if (!lightImage) lightImage = new osg::Image;
  osg::ref_ptr<osg::Texture2D> lightTexture = new osg::Texture2D(lightImage.get());
  lightTexture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
  lightTexture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
  lightTexture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
  lightTexture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
  ss->setTextureAttributeAndModes(5, lightTexture.get(), osg::StateAttribute::ON);
  // The per-camera uniforms among these are overridden for later views by their own state sets;
  // lightDirUniform and the tuning uniforms stay shared.
  AttachTo(ss, {"algPESSAO_COLOR_BLENDUniform", "algPESSAO_LoopMaxUniform", "algPESSAO_ArtifactsRemove_CNT",
                "algPESSAO_CamMoveAOUniform", "imagePlaneLeftUniform", "imagePlaneUpUniform", "camDirUniform",
                "lightDirUniform", "textureSizeUniform", "textureSubSamplingFactorUniform", "viewportOriginUniform"});
}

osg::Uniform* DefaultTechnique::MakeUniform(const std::string& name, float value) {
  // Creates or replaces the named entry in place. The map holds the reference, so the returned
  // pointer lives as long as the entry does.
  osg::ref_ptr<osg::Uniform>& u = uniforms_[name];
  u = new osg::Uniform(name.c_str(), value);
  return u.get();
}

osg::Uniform* DefaultTechnique::GetUniform(const std::string& name) const {
  auto it = uniforms_.find(name);
  return it == uniforms_.end() ? nullptr : it->second.get();
}

void DefaultTechnique::AttachTo(osg::StateSet* ss, std::initializer_list<const char*> names) {
  // Every name must already exist in uniforms_, because operator[] would otherwise insert an empty
  // entry.
  for (const char* n : names) ss->addUniform(uniforms_[n].get());
}

// Targets are sized to the viewport divided by the subsampling factor, truncated: 1920 by 1080 at
// factor 2 gives 960 by 540. Each call makes new textures and cameras in place of the ones the
// view held.
void DefaultTechnique::BuildTargets(CameraView& view, int W, int H) {
  RenderTarget* targets = view.targets;
  const float f = view.builtSubSampling;
  const int w = static_cast<int>(W / f);
  const int h = static_cast<int>(H / f);
  for (int i = 0; i < 3; ++i) {
    targets[i].width = w;
    targets[i].height = h;
  }
  // Target 1: the normal-depth image of the model.
  RenderTarget& t1 = targets[0];
  t1.texture = FloatTexture(w, h, osg::Texture::NEAREST);
  t1.camera = TargetCamera(t1.texture.get(), w, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, osg::Vec4(0, 0, 0, 0));
  if (model_) t1.camera->addChild(model_.get());

  // Target 2: the occlusion image, computed on a screen quad from target 1.
  RenderTarget& t2 = targets[1];
  t2.texture = FloatTexture(w, h, osg::Texture::LINEAR);
  // Only depth is cleared here, because the full-screen quad overwrites every colour texel.
  t2.camera = TargetCamera(t2.texture.get(), w, h, GL_DEPTH_BUFFER_BIT, osg::Vec4(0, 0, 0, 0));
  // Seen from above the square from 0 to 1 through an orthographic box half a unit wide on each
  // side, the 2 by 2 height field at height -1, spaced 1 apart, fills the target exactly.
  t2.camera->setViewMatrixAsLookAt(osg::Vec3(0.5f, 0.5f, 1), osg::Vec3(0.5f, 0.5f, 0), osg::Vec3(0, 1, 0));
  t2.camera->setProjectionMatrixAsOrtho(-0.5, 0.5, -0.5, 0.5, 0, 100000);
  osg::ref_ptr<osg::HeightField> field = new osg::HeightField;
  field->allocate(2, 2);
  field->setXInterval(1);
  field->setYInterval(1);
  for (unsigned int r = 0; r < 2; ++r)
    for (unsigned int c = 0; c < 2; ++c) field->setHeight(c, r, -1);
  osg::ref_ptr<osg::Geode> quad = new osg::Geode;
  quad->addDrawable(new osg::ShapeDrawable(field.get()));
  // The quad reads the normal-depth texture on unit 0, which is the unit the occlusion pass's
  // samplerNormalDepth names.
  quad->getOrCreateStateSet()->setTextureAttributeAndModes(0, t1.texture.get(), osg::StateAttribute::ON);
  t2.camera->addChild(quad.get());

  // Target 3: the shadow image, drawn with the viewing camera's matrices.
  RenderTarget& t3 = targets[2];
  t3.texture = FloatTexture(w, h, osg::Texture::LINEAR);
  // The white clear means the shadow image stays white wherever nothing shadowed is drawn.
  t3.camera = TargetCamera(t3.texture.get(), w, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, osg::Vec4(1, 1, 1, 1));
  // The switch is built on first need and built again after FollowViewport drops it.
  if (!shadowSwitch_) BuildShadowSwitch();
  // The shadow switch is shared by every camera: each camera's own normal-depth image goes on
  // the group that holds it for that camera.
  osg::ref_ptr<osg::Group> holder = new osg::Group;
  // Unit 8 matches the samplerNormalDepth uniform set on the switch.
  holder->getOrCreateStateSet()->setTextureAttributeAndModes(8, t1.texture.get(), osg::StateAttribute::ON);
  holder->addChild(shadowSwitch_.get());
  t3.camera->addChild(holder.get());
}

// In the switch, child 0 is an empty geode, which leaves the shadow image at its white clear.
// Children 1 to 5 are shadowed copies of the model whose parallel-split maps use 1, 2, 3 and 4
// splits at 2048 texels and 1 split at 256. tuning.shownShadowChild picks which child is drawn.
void DefaultTechnique::BuildShadowSwitch() {
  const AOTuning& tuning = osgFX::SSAO::Tuning();
  shadowSwitch_ = new osg::Switch;
  osg::StateSet* ss = shadowSwitch_->getOrCreateStateSet();
  AttachTo(ss, {"imagePlaneLeftUniform", "imagePlaneUpUniform", "camDirUniform", "camPosUniform"});
  ss->addUniform(new osg::Uniform("samplerNormalDepth", 8));

  osg::ref_ptr<osg::Geode> empty = new osg::Geode;
  empty->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  shadowSwitch_->addChild(empty.get(), true);
  const unsigned int layouts[5][2] = {{1, 2048}, {2, 2048}, {3, 2048}, {4, 2048}, {1, 256}};
  for (const auto& layout : layouts) {
    osg::ref_ptr<osgShadow::ShadowedScene> scene = new osgShadow::ShadowedScene;
    scene->setReceivesShadowTraversalMask(tuning.receiveShadowMask);
    scene->setCastsShadowTraversalMask(tuning.castShadowMask);
    // Face culling is forced off, with override, for everything under the scene.
    scene->getOrCreateStateSet()->setMode(GL_CULL_FACE, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
    osg::ref_ptr<osgShadow::ParallelSplitShadowMap> pssm = new osgShadow::ParallelSplitShadowMap(nullptr, layout[0]);
    pssm->setTextureResolution(layout[1]);
    // The debug setting is read from builtDebugColours_ when the switch is built, so a change
    // needs a new switch.
    if (builtDebugColours_) pssm->setDebugColorOn();
    pssm->setPolygonOffset(osg::Vec2(0, 0));
    pssm->setMaxFarDistance(128);
    pssm->enableShadowGLSLFiltering(true);
    if (light_) pssm->setUserLight(light_->getLight());
    pssm->setFragmentShaderGenerator(new FragmentShaderGeneratorPSSM);
    scene->setShadowTechnique(pssm.get());
    if (model_) scene->addChild(model_.get());
    pssm->init();
    shadowSwitch_->addChild(scene.get(), false);
  }
}

void DefaultTechnique::BindTargets(CameraView& view) {
  for (RenderTarget& t : view.targets)
    if (t.boundOn) SetTexture2DOnly(t.boundOn.get(), t.unit, t.texture.get());
  U(view, "textureSizeUniform")->set(osg::Vec2(view.targets[0].width, view.targets[0].height));
}

// osgFX draws pass i through the node returned here: pass 0 through the normal-depth camera, pass
// 1 through the occlusion camera and pass 2 through the shadow camera of the view chosen by the
// latest traverse. Any other pass gets no override child.
osg::Node* DefaultTechnique::getOverrideChild(int pass) {
  if (pass < 0 || pass > 2) return nullptr;
  return current_->targets[pass].camera.get();
}

osg::Uniform* DefaultTechnique::U(CameraView& view, const std::string& name) {
  auto it = view.uniforms.find(name);
  // A view's own copy wins; otherwise the shared uniform is used, and its name must exist in
  // uniforms_.
  return it != view.uniforms.end() ? it->second.get() : uniforms_[name].get();
}

DefaultTechnique::CameraView& DefaultTechnique::ViewFor(osg::Camera* camera, osgUtil::CullVisitor* cv) {
  // Cameras (and cull visitors) that are gone take their targets with them.
  for (auto it = views_.begin(); it != views_.end();) {
    osg::ref_ptr<osg::Camera> alive;
    osg::ref_ptr<osgUtil::CullVisitor> culling;
    if (it->camera.lock(alive) && it->cull.lock(culling)) {
      ++it;
      continue;
    }
    CameraView* gone = it->view;
    extraViews_.erase(std::remove_if(extraViews_.begin(), extraViews_.end(),
                                     [&](const std::unique_ptr<CameraView>& v) { return v.get() == gone; }),
                      extraViews_.end());
    it = views_.erase(it);
  }
  // Views are keyed by camera and cull visitor together, so two eyes culling one camera get
  // separate views.
  for (Drawer& d : views_)
    if (d.camera.get() == camera && d.cull.get() == cv) return *d.view;
  const bool firstTaken = std::any_of(views_.begin(), views_.end(), [&](const Drawer& d) { return d.view == &first_; });
  // The first pair seen, or the first one after first_'s owner has gone, takes first_, which binds
  // on the effect's state set.
  if (!firstTaken) {
    views_.push_back({camera, cv, &first_});
    return first_;
  }
  // A further camera or eye: targets of its own, bound and described in a state set of its own.
  const AOTuning& tuning = osgFX::SSAO::Tuning();
  extraViews_.push_back(std::make_unique<CameraView>());
  CameraView& view = *extraViews_.back();
  view.builtSubSampling = tuning.subSampling;
  view.builtDebugColours = builtDebugColours_;
  view.width = tuning.firstWidth;
  view.height = tuning.firstHeight;
  view.own = new osg::StateSet;
  for (const char* name : kCameraUniforms) {
    // Made by name rather than copied: a copied uniform keeps no name id and is never applied.
    const osg::Uniform& shared = *uniforms_[name];
    // Each copy goes into the own state set with override, so it wins over the shared uniform of
    // the same name for this view's passes.
    osg::ref_ptr<osg::Uniform> copy = new osg::Uniform(shared.getType(), shared.getName());
    copy->copyData(shared);
    view.uniforms[name] = copy;
    view.own->addUniform(copy.get(), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
  }
  for (int i = 0; i < 3; ++i) {
    // These are the same units as first_ uses, bound on the own state set that traverse pushes
    // around this camera's passes.
    view.targets[i].unit = first_.targets[i].unit;
    view.targets[i].boundOn = view.own;
  }
  BuildTargets(view, tuning.firstWidth, tuning.firstHeight);
  BindTargets(view);
  views_.push_back({camera, cv, &view});
  return view;
}

// Adds four passes for modes 0 to 3 and three for any other mode: the depth pass, the occlusion
// pass when the mode has one, and two passes with empty state sets. Pass indices line up with the
// target cameras getOverrideChild returns.
void DefaultTechnique::define_passes() {
  // The depth pass.
  osg::ref_ptr<osg::StateSet> depth = new osg::StateSet;
  // Unit 0 of the depth pass gets a float placeholder whose colour is white with alpha 0.
  SetTexture2DOnly(depth.get(), 0, PlaceholderTexture(osg::Vec4(1, 1, 1, 0), GL_RGBA32F_ARB, GL_FLOAT).get());
  depth->addUniform(new osg::Uniform("samplerText", 0));
  AttachTo(depth.get(), {"nearUniform", "farUniform", "camDirUniform", "imagePlaneLeftUniform", "imagePlaneUpUniform"});
  depth->setAttributeAndModes(MakeProgram(AOShaders::DepthVertex(mode_), AOShaders::DepthFragment(mode_)).get());
  addPass(depth.get());

  // The occlusion pass.
  if (mode_ >= 0 && mode_ <= 3) {
    osg::ref_ptr<osg::StateSet> occlusion = new osg::StateSet;
    occlusion->addUniform(new osg::Uniform("samplerNormalDepth", 0));
    AttachTo(occlusion.get(), {"nearUniform", "farUniform"});
    // Modes 2 and 3 use every tuning uniform except the colour blend, plus the camera basis,
    // aspect and pixel-size uniforms. Modes 0 and 1 use contrast, phi step, maximum radius and
    // texture size, and mode 1 adds the radius step factor.
    if (mode_ >= 2) {
      for (const char* n : kTuningNames)
        if (std::string(n) != "algPESSAO_COLOR_BLENDUniform") AttachTo(occlusion.get(), {n});
      AttachTo(occlusion.get(), {"imagePlaneLeftUniform", "imagePlaneUpUniform", "camDirUniform",
                                 "camAspectRatioUniform", "metricNearFarPlanePixelResolutionUniform"});
    } else {
      if (mode_ == 1) AttachTo(occlusion.get(), {"algPESSAO_RadiusScaleStepFactorUniform"});
      AttachTo(occlusion.get(), {"contrastUniform", "phiStepUniform", "radiusMaxUniform", "textureSizeUniform"});
    }
    occlusion->setAttributeAndModes(
        MakeProgram(AOShaders::OcclusionVertex(), AOShaders::OcclusionFragment(mode_)).get());
    addPass(occlusion.get());
  }
  addPass(new osg::StateSet);
  addPass(new osg::StateSet);
  std::cout << mode_ << std::endl;
}

void DefaultTechnique::SetTuningUniforms() {
  const std::vector<float> values = TuningValues(osgFX::SSAO::Tuning());
  // Runs on every traverse, so edits to the tuning record reach the shaders on the next frame.
  for (size_t i = 0; i < values.size(); ++i) uniforms_[kTuningNames[i]]->set(values[i]);
}

void DefaultTechnique::traverse(osg::NodeVisitor& nv, osgFX::Effect* fx) {
  AOTuning& tuning = osgFX::SSAO::Tuning();
  // 1. Only the chosen child of the shadow switch is drawn.
  shadowSwitch_->setAllChildrenOff();
  // A shownShadowChild beyond the switch's children leaves them all off, so the shadow image keeps
  // its white clear.
  if (tuning.shownShadowChild < shadowSwitch_->getNumChildren()) shadowSwitch_->setValue(tuning.shownShadowChild, true);
  // 2. The tuning values as they stand (the camera-moved value of the last cull).
  SetTuningUniforms();

  osgUtil::CullVisitor* cv = nv.asCullVisitor();
  // The camera being culled and the viewport it draws into: with several screens it is a slave
  // with its own viewport, in the one-camera stereo modes each eye culls the same camera into
  // its own half, and a camera nested in the scene may inherit the one it is drawn into. Each
  // such camera and eye keeps targets of its own, deliberately: with one set shared, the last
  // eye's viewport and matrices were the only ones drawn with, and the other eye came out black.
  osg::Camera* camera = cv ? cv->getCurrentCamera() : nullptr;
  const osg::Viewport* vp = cv ? cv->getViewport() : nullptr;
  // The warning is printed once for the technique, not once per frame.
  if (cv && !(camera && vp) && !warnedNoViewport_) {
    warnedNoViewport_ = true;
    std::cout << "SSAO: no usable viewport, effect not updated" << std::endl;
  }
  // Traversals other than cull, and culls with no camera or viewport, draw the passes without
  // updating any view.
  if (!(camera && vp)) {
    // 8. The passes.
    traverse_implementation(nv, fx);
    return;
  }
  CameraView& view = ViewFor(camera, cv);
  // getOverrideChild reads current_ during traverse_implementation, so current_ has to be set
  // first.
  current_ = &view;
  // The viewport is followed before the camera because FollowViewport may replace the target
  // cameras whose matrices FollowCamera then sets.
  FollowViewport(view, *vp);
  // The matrices the cull visitor holds at the effect, rather than the camera's own: a camera
  // that draws with its parent's view carries no view matrix of its own.
  FollowCamera(view, *cv->getProjectionMatrix(), *cv->getModelViewMatrix(), *vp);
  // 8. The passes, with this camera's own targets and uniforms.
  if (view.own) cv->pushStateSet(view.own.get());
  traverse_implementation(nv, fx);
  if (view.own) cv->popStateSet();
}

void DefaultTechnique::FollowViewport(CameraView& view, const osg::Viewport& vp) {
  // 3. Follow the size drawn into; the change is said once per camera and change.
  AOTuning& tuning = osgFX::SSAO::Tuning();
  const int vw = static_cast<int>(vp.width());
  const int vh = static_cast<int>(vp.height());
  const unsigned char debug = tuning.debugColours ? 1 : 0;
  // A rebuild happens only when the debug flag, viewport width, viewport height or subsampling
  // differs from what the view was built with.
  if (debug == view.builtDebugColours && vw == view.width && vh == view.height &&
      view.builtSubSampling == tuning.subSampling)
    return;
  std::cout << "render window size or subsampling factor has changed." << std::endl;
  std::cout << ">>" << vw << ":" << vh << ":" << tuning.subSampling << std::endl;
  view.width = vw;
  view.height = vh;
  view.builtSubSampling = tuning.subSampling;
  view.builtDebugColours = debug;
  // A change of debug flag drops the shared switch, so BuildTargets builds a new one with the new
  // setting.
  if (debug != builtDebugColours_) {
    builtDebugColours_ = debug;
    shadowSwitch_ = nullptr;
  }
  U(view, "textureSubSamplingFactorUniform")->set(view.builtSubSampling);
  // A zero or negative size is built as 1, but the view records the size as read, so the same
  // viewport does not trigger another rebuild.
  BuildTargets(view, vw > 0 ? vw : 1, vh > 0 ? vh : 1);
  BindTargets(view);
  // The switch may be new at this point, so the chosen child is set again, as in traverse.
  shadowSwitch_->setAllChildrenOff();
  if (tuning.shownShadowChild < shadowSwitch_->getNumChildren()) shadowSwitch_->setValue(tuning.shownShadowChild, true);
}

void DefaultTechnique::FollowCamera(CameraView& view, const osg::Matrixd& projection, const osg::Matrixd& viewMatrix,
                                    const osg::Viewport& vp) {
  AOTuning& tuning = osgFX::SSAO::Tuning();
  // Gives the shaders the lower-left corner of the viewport.
  U(view, "viewportOriginUniform")->set(osg::Vec2(static_cast<float>(vp.x()), static_cast<float>(vp.y())));
  // 4. The normal-depth and shadow images see what the viewing camera sees.
  view.targets[0].camera->setProjectionMatrix(projection);
  view.targets[0].camera->setViewMatrix(viewMatrix);
  view.targets[2].camera->setProjectionMatrix(projection);
  view.targets[2].camera->setViewMatrix(viewMatrix);
  // 5. The camera's frustum and pose.
  // An orthographic or otherwise odd projection has no perspective to read: the last good
  // one stays, so that no NaN or empty depth range reaches the shaders.
  double fovy = 0, aspect = 1, zNear = 0, zFar = 0;
  if (projection.getPerspective(fovy, aspect, zNear, zFar) && std::isfinite(fovy) && std::isfinite(aspect) &&
      std::isfinite(zNear) && std::isfinite(zFar) && zNear > 0 && zFar > zNear) {
    // Near is halved and far is doubled, so a range of 1 to 1000 becomes 0.5 to 2000.
    view.perspective = {true, fovy, aspect, zNear * 0.5, zFar * 2.0};
  }
  const Perspective& p = view.perspective;
  osg::Vec3 eye, centre, up;
  viewMatrix.getLookAt(eye, centre, up, 1.0f);
  osg::Vec3 dir = centre - eye;
  dir.normalize();
  // 6. Did the camera move since its last cull?
  tuning.cameraMoved = (eye == view.lastEye && dir == view.lastDir) ? 0.0f : 1.0f;
  view.lastEye = eye;
  view.lastDir = dir;
  // 7. The camera uniforms.
  osg::Vec3 left = dir ^ up;
  left.normalize();
  U(view, "imagePlaneLeftUniform")->set(left);
  U(view, "imagePlaneUpUniform")->set(up);
  if (p.known) {
    U(view, "nearUniform")->set(static_cast<float>(p.zNear));
    U(view, "farUniform")->set(static_cast<float>(p.zFar));
  }
  // The light direction is one shared uniform for every view.
  if (light_ && light_->getLight()) uniforms_["lightDirUniform"]->set(light_->getLight()->getDirection());
  U(view, "camDirUniform")->set(dir);
  U(view, "camPosUniform")->set(eye);
  if (p.known) {
    U(view, "camAspectRatioUniform")->set(static_cast<float>(p.aspect));
    // t is the tangent of the full vertical field of view. At 45 degrees t is 1.0, so near 0.5
    // over a 1000-pixel viewport gives 0.0005 and far 2000 gives 2.0.
    const double t = std::tan(p.fovy * M_PI / 180.0);
    const double H = vp.height() > 0 ? vp.height() : 1.0;
    U(view, "metricNearFarPlanePixelResolutionUniform")
        ->set(osg::Vec2(static_cast<float>(t * p.zNear / H), static_cast<float>(t * p.zFar / H)));
  }
}
