// The GLSL programs of the ambient occlusion effect, by mode. An empty text means the program
// has no shader of that stage.
#pragma once

#include <string>

namespace AOShaders {
std::string DepthVertex(int mode);
std::string DepthFragment(int mode);
std::string OcclusionVertex();
std::string OcclusionFragment(int mode);  // modes 0 to 3
std::string CompositionVertex(int mode);
std::string CompositionFragment(int mode);
}  // namespace AOShaders
