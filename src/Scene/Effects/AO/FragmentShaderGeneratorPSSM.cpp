/*
 * Builds the GLSL fragment shader for the shadow maps as one string. It declares a shadow sampler
 * and a split depth for each split, works out which split a fragment falls in from its depth, and
 * reads each split's map either with a five-tap filter or with one thresholded tap. It then sums
 * the per-split terms into a grey darkening, or with debug on into split tints. The text uses
 * split 0 unconditionally, so it is only well formed when nbrSplits is at least one.
 */
#include "Scene/Effects/AO/FragmentShaderGeneratorPSSM.h"

#include <osg/Notify>
#include <sstream>

std::string FragmentShaderGeneratorPSSM::generateGLSL_FragmentShader_BaseTex(bool debug, unsigned int splitCount,
                                                                             double textureRes, bool filtered,
                                                                             unsigned int nbrSplits,
                                                                             unsigned int textureOffset) {
  std::ostringstream s;
  s << "uniform sampler2D baseTexture; uniform float enableBaseTexture; uniform vec2 ambientBias;\n";
  for (unsigned int i = 0; i < nbrSplits; ++i)
    s << "uniform sampler2DShadow shadowTexture" << i << "; uniform float zShadow" << i << "; \n";
  s << "uniform sampler2D samplerNormalDepth;\n"
       "uniform vec3 imagePlaneLeftUniform;\n"
       "uniform vec3 imagePlaneUpUniform;\n"
       "uniform vec3 camDirUniform;\n"
       "vec4 normalDepth(vec2 tc) {\n"
       "  vec4 t = texture2D(samplerNormalDepth, tc);\n"
       "  float q = sqrt(max(0.0, 1.0 - t.g * t.g - t.b * t.b));\n"
       "  return vec4(t.g * imagePlaneLeftUniform + t.b * imagePlaneUpUniform + q * camDirUniform, t.r);\n"
       "}\n"
       "float sum4(vec4 v) { return v.x + v.y + v.z + v.w; }\n"
       "float max4(vec4 v) { return max(max(v.x, v.y), max(v.z, v.w)); }\n"
       "float min4(vec4 v) { return min(min(v.x, v.y), min(v.z, v.w)); }\n"
       "void main() {\n"
       "  float testZ = gl_FragCoord.z * 2.0 - 1.0;\n"
       "  float map0 = step(testZ, zShadow0);\n";
  // map_i is 1 only where testZ lies between the depths of split i-1 and split i, and map0 covers
  // everything up to zShadow0. testZ maps window depth from [0,1] to [-1,1]: a gl_FragCoord.z of
  // 0.75 gives 0.5.
  for (unsigned int i = 1; i < nbrSplits; ++i)
    s << "  float map" << i << " = step(zShadow" << i - 1 << ", testZ) * step(testZ, zShadow" << i << ");\n";
  if (filtered) {
    // Twelve digits keep the texel size nearly exact in the text: a resolution of 2048 writes
    // 0.00048828125.
    s.precision(12);
    s << "  float fTexelSize = " << 1.0 / textureRes << ";\n"
      << "  float fZOffSet = -0.002954;\n";
  }
  for (unsigned int i = 0; i < nbrSplits; ++i) {
    const unsigned int unit = textureOffset + i;
    if (filtered) {
      // The filter takes the centre tap and four diagonal taps one texel away and blends each
      // diagonal tap with the five-tap mean. It drops the largest and smallest of the four blends
      // and averages the other two before the root. Fully lit taps give 0.5 * sqrt(2), about
      // 0.707, and fully shadowed taps give 0.
      s << "  float shadow" << i << ";\n  {\n"
        << "    vec3 tc = gl_TexCoord[" << unit << "].xyz + vec3(0.0, 0.0, fZOffSet);\n"
        << "    float c = shadow2D(shadowTexture" << i << ", tc).r;\n"
        << "    vec4 n = vec4(shadow2D(shadowTexture" << i << ", tc + vec3(-fTexelSize, -fTexelSize, 0.0)).r,\n"
        << "                  shadow2D(shadowTexture" << i << ", tc + vec3(fTexelSize, -fTexelSize, 0.0)).r,\n"
        << "                  shadow2D(shadowTexture" << i << ", tc + vec3(fTexelSize, fTexelSize, 0.0)).r,\n"
        << "                  shadow2D(shadowTexture" << i << ", tc + vec3(-fTexelSize, fTexelSize, 0.0)).r);\n"
        << "    float m = (c + sum4(n)) / 5.0;\n"
        << "    vec4 s4 = m + c * n;\n"
        << "    shadow" << i << " = 0.5 * sqrt((sum4(s4) - max4(s4) - min4(s4)) / 2.0);\n"
        << "  }\n";
    } else {
      // Without the filter, the single tap is forced to 0 or 1 at a threshold of 0.25.
      s << "  float shadow" << i << " = step(0.25, shadow2D(shadowTexture" << i << ", gl_TexCoord[" << unit
        << "].xyz).r);\n";
    }
  }
  // Each term is the darkness inside its split's depth range. With the filter, a fully lit
  // fragment gives about 1 - 0.707 = 0.29 and a fully shadowed one gives 1.
  s << "  float term0 = (1.0 - shadow0) * map0;\n";
  for (unsigned int i = 1; i < nbrSplits; ++i)
    s << "  float term" << i << " = map" << i << " * (1.0 - shadow" << i << ");\n";
  s << "  float S = term0";
  for (unsigned int i = 1; i < nbrSplits; ++i) s << " + term" << i;
  s << ";\n  float v = clamp(S, 0.0, 1.0);\n";
  // Debug output blends the darkness with a colour for each of the first three splits. It then
  // mixes in a 25 percent tint by split index from the table, which covers one to six splits; any
  // other count gets no tint.
  if (debug) {
    s << "  float c0 = term0;\n"
      << "  float c1 = " << (nbrSplits > 1 ? "term1" : "0.0") << ";\n"
      << "  float c2 = " << (nbrSplits > 2 ? "term2" : "0.0") << ";\n"
      << "  vec4 color = (1.0 - S) + S * vec4(c0, (1.0 - c0) * c1, (1.0 - c0) * (1.0 - c1) * c2, 1.0);\n";
    static const char* const kSplitColours[] = {
        "vec4(map0, 0.0, 0.0, 1.0)",
        "vec4(map0, map1, 0.0, 1.0)",
        "vec4(map0, map1, map2, 1.0)",
        "vec4(map0 + map3, map1 + map3, map2, 1.0)",
        "vec4(map0 + map3, map1 + map3 + map4, map2 + map4, 1.0)",
        "vec4(map0 + map3 + map5, map1 + map3 + map4, map2 + map4 + map5, 1.0)"};
    if (nbrSplits >= 1 && nbrSplits <= 6)
      s << "  color = 0.75 * color + 0.25 * " << kSplitColours[nbrSplits - 1] << ";\n";
  } else {
    // A v of 1 gives grey 0.5 and a v of 0 gives white; the alpha works out to 0 either way.
    s << "  vec4 color = vec4(1.0) - vec4(0.5 * v, 0.5 * v, 0.5 * v, 1.0);\n";
  }
  s << "  gl_FragColor = clamp(color, 0.0, 1.0);\n}\n";
  const std::string text = s.str();
  // The text is logged only when splitCount is the last split index, for example splitCount 2 with
  // 3 splits.
  if (splitCount + 1 == nbrSplits)
    osg::notify(osg::INFO) << "ParallelSplitShadowMap: GLSL shader code:\n"
                           << "-------------------------------------------------------------------\n"
                           << text << std::endl;
  return text;
}
