// What the file checks gather from an FBX file's objects while they walk it, checked at the end.
#pragma once

#include "fbx/FbxBoneNames.h"
#include "fbx/FbxConnectionDepth.h"
#include "fbx/FbxSkinIndexes.h"

struct FbxFacts {
  FbxConnectionDepth links;  // the Connections' object links
  FbxBoneNames bones;
  FbxSkinIndexes skins;
};
