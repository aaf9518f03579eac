#include "fbx/Fbx6Properties.h"

#include <cstring>

#include "fbx/Fbx6Input.h"

namespace {

enum class Kind { kText, kInteger, kTime, kVector, kNumber, kColourAlpha, kAsStored };

struct TypeKind {
  const char* type;
  Kind kind;
};

constexpr TypeKind kKinds[] = {
    {"KString", Kind::kText},
    {"charptr", Kind::kText},
    {"DateTime", Kind::kText},
    {"bool", Kind::kInteger},
    {"Bool", Kind::kInteger},
    {"int", Kind::kInteger},
    {"Int", Kind::kInteger},
    {"enum", Kind::kInteger},
    {"Enum", Kind::kInteger},
    {"Integer", Kind::kInteger},
    {"KTime", Kind::kTime},
    {"ULongLong", Kind::kTime},
    {"Vector3D", Kind::kVector},
    {"Vector", Kind::kVector},
    {"ColorRGB", Kind::kVector},
    {"Color", Kind::kVector},
    {"Lcl Translation", Kind::kVector},
    {"Lcl Rotation", Kind::kVector},
    {"Lcl Scaling", Kind::kVector},
    {"double", Kind::kNumber},
    {"Number", Kind::kNumber},
    {"float", Kind::kNumber},
    {"Float", Kind::kNumber},
    {"Real", Kind::kNumber},
    {"FieldOfView", Kind::kNumber},
    {"Roll", Kind::kNumber},
    {"Visibility", Kind::kNumber},
    {"UnitScaleFactor", Kind::kNumber},
    {"ColorAndAlpha", Kind::kColourAlpha},
};

Kind KindOf(const std::string& type) {
  for (const TypeKind& k : kKinds)
    if (type == k.type) return k.kind;
  return Kind::kAsStored;
}

// The values from `first` on, as the kind needs them; missing ones are 0 or "".
std::vector<FbxOutValue> Values(FbxRecord p, std::size_t first, Kind kind) {
  const std::size_t count = p.PropertyCount();
  auto number = [&](std::size_t i) { return i < count ? fbx6::Number(p, i) : 0.0; };
  auto integer = [&](std::size_t i) { return i < count ? fbx6::Integer(p, i) : 0; };
  std::vector<FbxOutValue> out;
  switch (kind) {
    case Kind::kText:
      out.push_back(FbxOutValue::String(first < count ? fbx6::Text(p, first) : std::string()));
      break;
    case Kind::kInteger:
      out.push_back(FbxOutValue::Int(integer(first)));
      break;
    case Kind::kTime:
      out.push_back(FbxOutValue::Long(integer(first)));
      break;
    case Kind::kNumber:
      out.push_back(FbxOutValue::Double(number(first)));
      break;
    case Kind::kVector:
    case Kind::kColourAlpha:
      for (std::size_t i = 0; i < (kind == Kind::kVector ? 3u : 4u); ++i)
        out.push_back(FbxOutValue::Double(number(first + i)));
      break;
    case Kind::kAsStored:
      for (std::size_t i = first; i < count; ++i)
        out.push_back(fbx6::IsText(p, i) ? FbxOutValue::String(fbx6::Text(p, i))
                                         : FbxOutValue::Double(fbx6::Number(p, i)));
      break;
  }
  return out;
}

}  // namespace

void Fbx6Properties::Add(FbxOutRecord& table, const std::string& name, const std::string& type,
                         std::vector<FbxOutValue> values, const std::string& flags) {
  std::vector<FbxOutValue> p{FbxOutValue::String(name), FbxOutValue::String(type), FbxOutValue::String(""),
                             FbxOutValue::String(flags)};
  for (FbxOutValue& v : values) p.push_back(std::move(v));
  table.Add("P", std::move(p));
}

FbxOutRecord Fbx6Properties::Translate(FbxRecord properties60) {
  FbxOutRecord table("Properties70");
  table.Scope();
  if (!properties60) return table;
  for (FbxRecord p : properties60.children()) {
    if (p.Name() != "Property" || p.PropertyCount() < 2) continue;
    const std::string type = fbx6::Text(p, 1);
    Add(table, fbx6::Text(p, 0), type, Values(p, 3, KindOf(type)), fbx6::Text(p, 2));
  }
  return table;
}
