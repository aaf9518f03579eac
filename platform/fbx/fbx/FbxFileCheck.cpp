/*
 * Runs the binary or ASCII check, which fills FbxFacts, then the link, bone and skin checks,
 * stopping at the first failure.
 */
#include "fbx/FbxFileCheck.h"

#include "fbx/FbxBinaryCheck.h"
#include "fbx/FbxFacts.h"
#include "fbx/FbxTextCheck.h"

std::string FbxFileCheck::Check(const char* data, std::size_t size) {
  FbxFacts facts;
  std::string why = FbxBinaryCheck::IsBinary(data, size) ? FbxBinaryCheck::Check(data, size, facts)
                                                         : FbxTextCheck::Check(data, size, facts);
  if (why.empty()) why = facts.links.Check();
  if (why.empty()) why = facts.bones.Check();
  return why.empty() ? facts.skins.Check(facts.links) : why;
}
