/*
 * Builds the GLSL 1.20 sources of the ambient-occlusion passes for modes 0 to 3. A depth pass
 * writes depth, and a normal or its screen components, per fragment. An occlusion pass, drawn over
 * a quad, reads that target as samplerNormalDepth. A composition pass reads the occlusion result
 * as samplerRTScene and multiplies it into the textured colour. Shared pieces are kept as string
 * fragments and joined after the #version line. NORMALS or PLAIN is defined per mode so one source
 * serves two modes. The uniform names in these strings are what the sources are bound by, so
 * renaming one here must be matched wherever it is set.
 */
#include "Scene/Effects/AO/AOShaders.h"

namespace AOShaders {
namespace {

// Channel sum, max and min of a vec4, used by the spline occlusion and by both compositions.
const char* kHelpers = R"(
float sum4(vec4 v) { return v.x + v.y + v.z + v.w; }
float max4(vec4 v) { return max(max(v.x, v.y), max(v.z, v.w)); }
float min4(vec4 v) { return min(min(v.x, v.y), min(v.z, v.w)); }
)";

// Every uniform any occlusion source reads, declared once for all three, so each source compiles
// with the full set. GLSL may drop the ones a source does not use.
const char* kTuning = R"(
uniform float algPESSAO_LoopMaxUniform;
uniform float algPESSAO_DEPTH_OFFSETUniform;
uniform float algPESSAO_InitRadiusInPixel;
uniform float algPESSAO_FastOff;
uniform float algPESSAO_ArtifactsRemove_CNT;
uniform float algPESSAO_SpeedUpILoop;
uniform float algPESSAO_AttenuationFactor;
uniform float algPESSAO_DepthCutOffUniform;
uniform float algPESSAO_DepthCutOffUniform_Const;
uniform float algPESSAO_RadiusScaleStepFactorUniform;
uniform float algPESSAO_contrastUniformNB;
uniform float contrastUniform;
uniform float phiStepUniform;
uniform float radiusMaxUniform;
uniform float nearUniform;
uniform float farUniform;
uniform vec3 imagePlaneLeftUniform;
uniform vec3 imagePlaneUpUniform;
uniform vec3 camDirUniform;
uniform vec2 metricNearFarPlanePixelResolutionUniform;
uniform vec2 textureSizeUniform;
uniform float textureSubSamplingFactorUniform;
uniform sampler2D samplerNormalDepth;
)";

// Occlusion for modes 2 and 3; NORMALS selects the rebuilt normals of mode 3.
const char* kOcclusionSpline = R"(
// The normal-depth lookup: (normal, depth); the normal is rebuilt only with NORMALS.
vec4 nd(vec2 tc) {
  vec4 t = texture2D(samplerNormalDepth, tc);
#if NORMALS
  float q = sqrt(max(0.0, 1.0 - t.g * t.g - t.b * t.b));
  vec3 n = t.g * imagePlaneLeftUniform + t.b * imagePlaneUpUniform + q * camDirUniform;
  n = length(n) > 0.0 ? normalize(n) : camDirUniform;
  return vec4(n, t.r);
#else
  return vec4(0.0, 0.0, 0.0, t.r);
#endif
}

const mat4 A1 = mat4(0.091652, -0.259036, 0.065835, 0.601549, 0.072391, -0.119529, -0.162458, -0.106061,
                     -0.097676, 0.213855, 0.084768, -0.200947, -0.042421, 0.054687, 0.034006, -0.033646);
const mat4 A2 = mat4(0.601549, 0.065835, -0.259036, 0.091652, 0.106061, 0.162458, 0.119529, -0.072391,
                     -0.200947, 0.084768, 0.213855, -0.097676, -0.048798, 0.012121, 0.042903, -0.018852);
const mat4 B1 = mat4(0.091652, -0.259036, 0.065835, 0.601549, 0.072391, -0.119529, -0.162458, -0.106061,
                     -0.097676, 0.213855, 0.084768, -0.200947, 0.018852, -0.042903, -0.012121, 0.048798);
const mat4 B2 = mat4(0.601549, 0.065835, -0.259036, 0.091652, 0.106061, 0.162458, 0.119529, -0.072391,
                     -0.200947, 0.084768, 0.213855, -0.097676, 0.033646, -0.034006, -0.054687, 0.042421);
const vec4 QA = vec4(-4.0, 8.0, -21.333333, 64.0);
const vec4 QB = vec4(4.0, 8.0, 21.333333, 64.0);

void main() {
  vec2 tc = gl_TexCoord[0].xy;
  vec4 c = nd(tc);
  if (c.w <= 0.0) discard;
  float wFilter = 1.0 - c.w / farUniform;
  vec2 pix = floor(gl_FragCoord.xy);
  float offsetIdx = mod(pix.x + pix.y + (1.0 + pix.x) * (1.0 + pix.y), 2.0);
  vec2 metric = metricNearFarPlanePixelResolutionUniform;
  float prAtPOI = metric.x + (metric.y - metric.x) * wFilter;
  float f = textureSubSamplingFactorUniform;
  float radiusPix = 3.0 * algPESSAO_RadiusScaleStepFactorUniform / f / f / prAtPOI;
  float loopMax = ceil(max(6.0, min(algPESSAO_LoopMaxUniform, radiusPix)));
  float idxMax = algPESSAO_ArtifactsRemove_CNT;
  float farOffset = farUniform * algPESSAO_DEPTH_OFFSETUniform;
  float idx = 0.0, sum = 0.0, count = 0.0;
  float angle0 = offsetIdx * 1.5708;
  for (int outer = 0; outer < 64 && idx < idxMax; ++outer) {
    angle0 += 1.5708 + 3.1415 * max(0.0, idxMax - idx - 1.0) / (2.0 * idxMax);
    vec2 o1 = algPESSAO_InitRadiusInPixel * vec2(cos(angle0), sin(angle0)) / textureSizeUniform;
    vec4 L1 = c, L2 = c, L3 = nd(tc - o1), L4 = L3;
    vec4 R1 = c, R2 = c, R3 = nd(tc + o1), R4 = R3;
    float ao = 0.0, aoCount = 0.0, angle1base = angle0, zSum = 1.0, zMax = 0.0, i = 0.0;
#if NORMALS
    float nbMax = 0.0, nbSum = 0.0, nbCount = 0.0;
#endif
    for (int inner = 0; inner < 256 && i < loopMax; ++inner) {
      float s = (i + 1.0) / loopMax;
      float angle1 = angle1base + mod(i, 4.0) * 3.1415 / 4.0;
      angle1base += 1.5708 * (loopMax - i - 1.0) / (2.0 * loopMax);
      float sn = sin(1.5708 * s);
      float radius = algPESSAO_InitRadiusInPixel + sn * sn * sn * radiusPix;
      vec2 o4 = radius * vec2(cos(angle1), sin(angle1)) / textureSizeUniform;
      L4 = nd(tc - o4);
      R4 = nd(tc + o4);
      vec4 z1 = vec4(L4.w, L3.w, L2.w, L1.w) - c.w;
      vec4 z2 = vec4(R1.w, R2.w, R3.w, R4.w) - c.w;
      vec4 p1 = z1 * A1 + z2 * A2;
      vec4 p2 = z1 * B1 + z2 * B2;
      float dz = max(max4(z1), max4(z2)) - min(min4(z1), min4(z2));
      zSum += sqrt(dz);
      zMax = max(zMax, dz);
      float u = clamp((dot(QB, p2) - dot(QA, p1)) /
                      (algPESSAO_DepthCutOffUniform_Const + 8.0 * dz * algPESSAO_DepthCutOffUniform), 0.0, 1.0);
      float spread = (max4(abs(z1 - c.w)) + max4(abs(z2 - c.w))) / 2.0;
      if (spread < farOffset || dz < farOffset) u = 0.0;
      float att = clamp(pow(algPESSAO_AttenuationFactor, zMax), 0.0, 1.0);
      u *= att;
      float k = 1.0 / (1.0 + exp(clamp(-10.0 * (z2.z - z1.y), -80.0, 80.0)));
      float r = k / zSum;
      aoCount += r;
      ao += r * (1.0 - u);
#if NORMALS
      float angleDiff = dot(L4.xyz, R4.xyz);
      float classifier = -dot(cross(L4.xyz, c.xyz), cross(c.xyz, R4.xyz));
      float sel = (L4.w >= c.w && R4.w >= c.w) ? 1.0 : 0.0;
      nbMax = (1.0 - att * att) * min(1.0, max(sel * classifier * angleDiff, nbMax));
      float w = 1.0 + (1.0 - att * s) * (1.0 - (aoCount > 0.0 ? ao / aoCount : 1.0));
      nbSum += w * clamp(1.0 - nbMax, 0.0, 1.0);
      nbCount += w;
#endif
      i += max(1.0, pow(1.0 + algPESSAO_SpeedUpILoop, zSum));
    }
    ao = aoCount > 0.0 ? clamp(pow(ao / aoCount, contrastUniform), 0.0, 1.0) : 1.0;
#if NORMALS
    float nb = nbCount > 0.0 ? clamp(pow(nbSum / nbCount, 1.0 - ao + algPESSAO_contrastUniformNB), 0.0, 1.0) : 0.0;
    ao = ao * (1.0 - (1.0 - ao) * nb);
#endif
    sum += abs(ao);
    count += 1.0;
    idx += max(1.0, ceil((1.0 - algPESSAO_FastOff) * idxMax * step(0.995, sum / count)));
  }
  gl_FragData[0] = vec4(count > 0.0 ? sum / count : 1.0, c.w, wFilter, 1.0);
}
)";

const char* kOcclusionNormals = R"(
// (normal, depth): the normal decoded from the colour, its length as depth.
vec4 nd(vec2 tc) {
  vec3 e = 2.0 * texture2D(samplerNormalDepth, tc).rgb - 1.0;
  float l = length(e);
  return vec4(l > 0.0 ? e / l : vec3(0.0, 0.0, 1.0), l);
}

void main() {
  vec2 tc = gl_TexCoord[0].xy;
  float W = textureSizeUniform.x, H = textureSizeUniform.y;
  vec2 pix = floor(gl_FragCoord.xy);
  float x = pix.x, y = pix.y;
  vec4 nd0 = nd(tc);
  float depth = nd0.w;
  float rnd = sin(3.1415 * mod(123456.0 * ((2.0 * y / H - 1.0) * (2.0 * x / W - 1.0) * depth + (x / W) * (y / H)),
                               16.0) / 16.0);
  float inv = pow(max(0.0, 1.0 - depth), 1.05);
  float lodPhi = 1.0 / max(4.0 * inv, 1.0);
  float rsf = algPESSAO_RadiusScaleStepFactorUniform;
  float rMax = rsf * radiusMaxUniform;
  float lodRadius = rMax / max(ceil(rMax / 4.0 * pow(depth, 1.15)), 1.0);
  float limit = min(max(lodRadius * (1.0 + 0.5 * abs(rnd)), 4.0), rMax) + 1.41;
  float angleStep = max(1.0, (phiStepUniform / rsf) * lodPhi * (1.0 + 0.5 * rnd));
  float total = 0.0, angles = 0.0;
  float angle = depth > 1.0 ? 360.0 : 0.0;
  for (int a = 0; a < 360 && angle < 360.0; ++a) {
    vec2 dir = vec2(sin(0.0175 * angle), cos(0.0175 * angle)) / textureSizeUniform;
    float radius = 1.41, minDot = 1.0, dotSum = 0.0, n = 0.0, reject = 0.0;
    bool lastBehind = false;
    for (int k = 0; k < 64 && radius < limit; ++k) {
      vec4 smp = nd(tc + dir * radius);
      minDot = min(minDot, dot(smp.xyz, nd0.xyz));
      dotSum += minDot;
      n += 1.0;
      lastBehind = smp.w > depth;
      if (lastBehind) reject += 1.0;
      radius += 1.41 * pow(1.41, 2.0 * reject);
    }
    total += (lastBehind || n == 0.0) ? 1.0 : dotSum / n;
    angles += 1.0;
    angle += angleStep;
  }
  float mean = angles > 0.0 ? total / angles : 1.0;
  float g = 0.5 + 0.5 * pow(clamp(mean, 0.0, 1.0), pow(contrastUniform, 0.25));
  gl_FragData[0] = vec4(g, g, g, 1.0);
}
)";

// The rings occlusion, used for mode 0 and any mode outside 1 to 3. It takes four rings of four
// diagonal samples. The ring offset doubles each time, the gain m halves and the weight falls by
// 1.2. Each ring's offset angle comes from the position, the depth and the occlusion summed so
// far. compareDepth counts a neighbour only when it is nearer by more than 0.000125, fading it as
// the difference nears 10/(far-near). Dividing by 16 means even full occlusion in every ring gives
// ao about 12.43/16 = 0.78, never 1.
const char* kOcclusionRings = R"(
float linearDepth(vec2 p) {
  float n = nearUniform, f = farUniform;
  return 2.0 * n / (f + n - texture2D(samplerNormalDepth, p).r * (f - n));
}

float compareDepth(float a, float b, float m) {
  float n = nearUniform, f = farUniform;
  return min(1.0, max(0.0, a - b - 0.000125) * m) * sqrt(clamp(1.0 - (a - b) / (10.0 / (f - n)), 0.0, 1.0));
}

void main() {
  vec2 tc = gl_TexCoord[0].xy;
  float u = tc.x, v = tc.y;
  float W = textureSizeUniform.x, H = textureSizeUniform.y;
  float depth = linearDepth(tc);
  float pw = 1.0 / W, ph = 1.0 / H, m = 1000.0, scale = 1.0, ao = 0.0;
  for (int ring = 0; ring < 4; ++ring) {
    float t = depth + u + v + u * v;
    float q;
    if (ring == 0) q = 0.78 * sin(W * t);
    else if (ring == 1) q = 0.39 * sin(H * (ao + t));
    else if (ring == 2) q = 0.78 * cos(W * (ao + t));
    else q = 0.39 * cos(W * (ao + t));
    vec2 o = vec2(cos(q) * pw, sin(q) * ph);
    ao += compareDepth(depth, linearDepth(tc + vec2(o.x, o.y)), m) / scale;
    ao += compareDepth(depth, linearDepth(tc + vec2(-o.x, o.y)), m) / scale;
    ao += compareDepth(depth, linearDepth(tc + vec2(o.x, -o.y)), m) / scale;
    ao += compareDepth(depth, linearDepth(tc + vec2(-o.x, -o.y)), m) / scale;
    pw *= 2.0;
    ph *= 2.0;
    m *= 0.5;
    scale *= 1.2;
  }
  ao /= 16.0;
  float g = pow(clamp(1.0 - ao, 0.0, 1.0), pow(contrastUniform, 0.25));
  gl_FragData[0] = vec4(g, g, g, 1.0);
}
)";

// The occlusion lookups shared by the compositions: the centre texel o and its four diagonal
// neighbours at the given offset in pixels.
const char* kCompositionLookups = R"(
uniform sampler2D samplerText0;
uniform sampler2D samplerText1;
uniform sampler2D samplerRTScene;
uniform sampler2D samplerShadow;
uniform vec2 textureSizeUniform;
uniform float textureSubSamplingFactorUniform;
uniform float algPESSAO_ArtifactsRemove_CNT;
// Where the viewport drawn into starts in the window: a camera drawing into the right half of a
// window shares the window's coordinates, and its targets start at its own corner.
uniform vec2 viewportOriginUniform;

vec2 screenCoord() {
  return (gl_FragCoord.xy - viewportOriginUniform) / textureSizeUniform / textureSubSamplingFactorUniform;
}

vec4 around(vec2 s, float off) {
  vec2 d = off / textureSizeUniform;
  return vec4(texture2D(samplerRTScene, s + vec2(-d.x, d.y)).r, texture2D(samplerRTScene, s + vec2(-d.x, -d.y)).r,
              texture2D(samplerRTScene, s + vec2(d.x, -d.y)).r, texture2D(samplerRTScene, s + vec2(d.x, d.y)).r);
}
)";

}  // namespace

// Mode 0 gets an empty vertex source. Modes 2 and 3 pass depthValue = farUniform -
// (camPosUniform.z - eye-space z) together with the normalised eye-space normal. Every other mode
// passes the eye-space normal without normalising it; the fragment stage normalises it.
std::string DepthVertex(int mode) {
  if (mode == 0) return "";
  if (mode == 2 || mode == 3)
    return R"(#version 120
uniform float farUniform;
uniform vec3 camPosUniform;
varying float depthValue;
varying vec3 normal;
void main() {
  vec4 v = gl_ModelViewMatrix * gl_Vertex;
  depthValue = farUniform - (camPosUniform.z - v.z);
  normal = normalize(gl_NormalMatrix * gl_Normal);
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
)";
  return R"(#version 120
varying vec3 normal;
void main() {
  normal = gl_NormalMatrix * gl_Normal;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
)";
}

std::string DepthFragment(int mode) {
  if (mode == 0)
    return R"(#version 120
uniform sampler2D samplerText;
void main() {
  float z = gl_FragCoord.z;
  float d = 1.0 - 0.95 * (log(z + 0.25) - log(1.25)) / (log(0.25) - log(1.25));
  gl_FragData[0] = vec4(d, d, d, step(0.9, gl_FrontMaterial.diffuse.a));
}
)";
  // Modes 2 and 3 share one source after #version. With NORMALS 0 both normal components are
  // written as zero. With NORMALS 1 the normal's components along the image plane's left and up
  // vectors are written, and the spline shader rebuilds the third component along camDirUniform.
  if (mode == 2 || mode == 3)
    return std::string("#version 120\n#define NORMALS ") + (mode == 3 ? "1" : "0") + R"(
uniform sampler2D samplerText;
uniform vec3 imagePlaneLeftUniform;
uniform vec3 imagePlaneUpUniform;
varying float depthValue;
varying vec3 normal;
void main() {
#if NORMALS
  vec3 n = normalize(normal);
  float l = dot(n, imagePlaneLeftUniform);
  float u = dot(n, imagePlaneUpUniform);
#else
  float l = 0.0;
  float u = 0.0;
#endif
  gl_FragData[0] = vec4(depthValue, l, u, step(0.9, gl_FrontMaterial.diffuse.a));
}
)";
  // Mode 1 and any other mode pack the unit normal times window depth into [0, 1] colour. This is
  // the layout the normal-cone occlusion decodes, recovering depth as the vector's length.
  return R"(#version 120
uniform sampler2D samplerText;
varying vec3 normal;
void main() {
  vec3 n = normalize(normal);
  gl_FragData[0] = vec4((gl_FragCoord.z * n + 1.0) / 2.0, step(0.9, gl_FrontMaterial.diffuse.a));
}
)";
}

std::string OcclusionVertex() {
  // The quad's vertex xy become its texture coordinates, so a quad spanning 0 to 1 samples the
  // whole depth target.
  return R"(#version 120
void main() {
  gl_TexCoord[0] = vec4(gl_Vertex.xy, 0.0, 1.0);
  gl_Position = ftransform();
}
)";
}

std::string OcclusionFragment(int mode) {
  std::string head = "#version 120\n";
  // The spline pass drops pixels with no depth. For each direction it takes depth differences of
  // paired samples on opposite sides of the pixel and combines them through the fixed A and B
  // matrices and the QA and QB weights. It attenuates by the largest difference seen and repeats
  // over rotated directions until ArtifactsRemove_CNT passes are counted. When the running mean
  // reaches 0.995 the count jumps ahead, fully at FastOff 0 and by one at FastOff 1. The loops are
  // capped at 64 and 256 iterations. The output keeps depth in g and 1 - depth/far in b.
  if (mode == 2 || mode == 3)
    return head + "#define NORMALS " + (mode == 3 ? "1" : "0") + "\n" + kTuning + kHelpers + kOcclusionSpline;
  // #define lines must follow #version, which GLSL requires to come first; mode 1 needs no define.
  if (mode == 1) return head + kTuning + kOcclusionNormals;
  return head + kTuning + kOcclusionRings;
}

std::string CompositionVertex(int mode) {
  // Only modes 2 and 3 get a composition vertex source. It passes a frame built from the normal
  // matrix, together with the vectors to lights 0 and 1 expressed in that frame.
  if (mode != 2 && mode != 3) return "";
  return R"(#version 120
varying vec3 objectNormal;
varying vec3 frameNormal;
varying vec4 colour;
varying vec3 lightVec[2];
void main() {
  objectNormal = gl_Normal;
  vec3 n = normalize(gl_NormalMatrix * gl_Normal);
  colour = gl_Color;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_TexCoord[1] = gl_MultiTexCoord1;
  // Tangent frame: the normal matrix applied to the first two columns of its transpose.
  mat3 m = gl_NormalMatrix;
  vec3 t = m * vec3(m[0][0], m[1][0], m[2][0]);
  vec3 b = m * vec3(m[0][1], m[1][1], m[2][1]);
  frameNormal = vec3(dot(n, t), dot(n, b), 1.0);
  vec3 v = vec3(gl_ModelViewMatrix * gl_Vertex);
  for (int i = 0; i < 2; ++i) {
    vec3 l = gl_LightSource[i].position.xyz - v;
    lightVec[i] = vec3(dot(l, t), dot(l, b), dot(l, n));
  }
  gl_Position = ftransform();
}
)";
}

std::string CompositionFragment(int mode) {
  // Every composition reads the occlusion target at the fragment's viewport-relative position and
  // smooths it with four diagonal neighbours, discarding the extremes.
  std::string head = std::string("#version 120\n") + kHelpers + kCompositionLookups;
  // In the lit form the centre is counted twice, making six values; removing the max and min
  // leaves four, whose mean is ssao. The neighbour offset shrinks as ArtifactsRemove_CNT grows: 1
  // gives full size, 2 half, and 3 or more zero, so every lookup hits the centre. Because 1 - o.b
  // is depth/far from the spline output, farther pixels reach further.
  if (mode == 2 || mode == 3)
    return head + R"(
varying vec3 objectNormal;
varying vec3 frameNormal;
varying vec4 colour;
varying vec3 lightVec[2];

vec4 lightSum(int i, vec3 n, float ssao, float shadow) {
  vec3 l = normalize(lightVec[i]);
  float nl = max(dot(n, l), 0.0);
  float nh = max(dot(n, l), 0.0);
  float power = nl == 0.0 ? 0.0 : pow(nh, gl_FrontMaterial.shininess);
  vec4 ambient = gl_FrontLightProduct[i].ambient * ssao * shadow;
  vec4 diffuse = gl_FrontLightProduct[i].diffuse * gl_FrontMaterial.diffuse * nl * shadow;
  vec4 specular = gl_FrontLightProduct[i].specular * gl_FrontMaterial.specular * power;
  return ambient + diffuse + specular;
}

void main() {
  vec2 s = screenCoord();
  vec4 shadow = texture2D(samplerShadow, s);
  vec4 o = texture2D(samplerRTScene, s);
  float ob = 1.0 - o.b;
  float off = max(0.0, 1.0 - (algPESSAO_ArtifactsRemove_CNT - 1.0) / 2.0) * (0.25 + 0.75 * ob * ob * ob);
  vec4 a4 = around(s, off);
  float ssao = (sum4(a4) + 2.0 * o.r - max(o.r, max4(a4)) - min(o.r, min4(a4))) / 4.0;
  vec3 n = normalize(frameNormal);
  vec4 scene = gl_FrontLightModelProduct.sceneColor;
  vec4 color = clamp(scene + lightSum(0, n, ssao, shadow.r), 0.0, 1.0) + clamp(lightSum(1, n, ssao, shadow.r), 0.0, 1.0) +
               scene;
  vec4 colorText = clamp(1.25 * color * texture2D(samplerText0, gl_TexCoord[0].xy) *
                         texture2D(samplerText1, gl_TexCoord[1].xy) * ssao, 0.0, 1.0);
  gl_FragColor = vec4(colorText.rgb * ssao * shadow.rgb, colorText.a);
}
)";
  // In the unlit forms o.b holds the occlusion grey, so darker pixels sample wider neighbours.
  // PLAIN subtracts twice the max and twice the min from the five values, so five equal values of
  // 0.8 give 0.8. Otherwise the middle three of the five are averaged. Colour comes from the
  // textures and gl_Color, because these modes get no composition vertex source.
  const bool plain = mode == 0;
  return head + "#define PLAIN " + (plain ? "1" : "0") + R"(
void main() {
  vec2 s = screenCoord();
  vec4 shadow = texture2D(samplerShadow, s);
  vec4 o = texture2D(samplerRTScene, s);
  float ob = 1.0 - o.b;
#if PLAIN
  vec4 a4 = around(s, 5.0 * ob * ob * ob);
  float ssao = sum4(a4) + o.r - 2.0 * max(o.r, max4(a4)) - 2.0 * min(o.r, min4(a4));
#else
  vec4 a4 = around(s, 2.0 * ob * ob * ob);
  float ssao = (sum4(a4) + o.r - max(o.r, max4(a4)) - min(o.r, min4(a4))) / 3.0;
#endif
  vec4 colorText = clamp(texture2D(samplerText0, gl_TexCoord[0].xy) * texture2D(samplerText1, gl_TexCoord[1].xy) *
                         gl_Color, 0.0, 1.0);
  gl_FragColor = vec4(colorText.rgb * ssao * shadow.rgb, colorText.a);
}
)";
}

}  // namespace AOShaders
