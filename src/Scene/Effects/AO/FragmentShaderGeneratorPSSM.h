// Fragment shader of the effect's parallel-split shadow maps: the shadow term of every split,
// written as a grey darkening (or the split colours with debug colours on).
#pragma once

#include <osgShadow/ParallelSplitShadowMap>

class FragmentShaderGeneratorPSSM : public osgShadow::ParallelSplitShadowMap::FragmentShaderGenerator {
 public:
  std::string generateGLSL_FragmentShader_BaseTex(bool debug, unsigned int splitCount, double textureRes, bool filtered,
                                                  unsigned int nbrSplits, unsigned int textureOffset) override;
};
