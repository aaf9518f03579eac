#include "fbx/FbxFileCheck.h"

#include "fbx/FbxBinaryCheck.h"
#include "fbx/FbxBoneNames.h"
#include "fbx/FbxConnectionDepth.h"
#include "fbx/FbxTextCheck.h"

std::string FbxFileCheck::Check(const char* data, std::size_t size) {
  FbxConnectionDepth links;
  FbxBoneNames bones;
  std::string why = FbxBinaryCheck::IsBinary(data, size) ? FbxBinaryCheck::Check(data, size, links, bones)
                                                         : FbxTextCheck::Check(data, size, links, bones);
  if (why.empty()) why = links.Check();
  return why.empty() ? bones.Check() : why;
}
