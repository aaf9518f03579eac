// The hand models of the tracked controllers: the finger bones, bent through their stacked
// rotate element.
#pragma once

#include <osgAnimation/StackedTransformElement>
#include <osgAnimation/UpdateBone>
#include <string>

// The first element of the bone callback's stacked transform list named exactly name, or null.
osgAnimation::StackedTransformElement* FindStackedTransformElement(osgAnimation::UpdateBone* callback,
                                                                   const std::string& name);

// The fifteen finger bones, in the order they are set.
extern const char* const kFingerBones[15];
