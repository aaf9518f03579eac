/*
 * Rewrites a Properties60 table as Properties70. Translate walks the Property children, looks up
 * each type's kind in a fixed table, and writes a P record through Begin and Values, with an empty
 * label between the type and the flags. The kind fixes how many values are written and as what:
 * one text, integer, long or double, or three or four doubles. A type that is not listed has every
 * stored value written as a text or a double.
 */
#include "fbx/Fbx6Properties.h"

#include "fbx/Fbx6Input.h"

namespace {

enum class Kind { kText, kInteger, kTime, kVector, kNumber, kColourAlpha, kAsStored };

struct TypeKind {
  std::string_view type;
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

Kind KindOf(std::string_view type) {
  for (const TypeKind& k : kKinds)
    if (type == k.type) return k.kind;
  // Type names must match exactly; any other type keeps its values as stored.
  return Kind::kAsStored;
}

// The values from `first` on, as the kind needs them; missing ones are 0 or "".
void Values(FbxRecord p, std::size_t first, Kind kind, FbxBinaryWriter& out) {
  switch (kind) {
    case Kind::kText:
      out.String(p.Property(first).Text());
      break;
    case Kind::kInteger:
      out.Int(fbx6::Integer(p, first));
      break;
    case Kind::kTime:
      out.Long(fbx6::Integer(p, first));
      break;
    case Kind::kNumber:
      out.Double(fbx6::Number(p, first));
      break;
    case Kind::kVector:
    case Kind::kColourAlpha:
      // Vectors always get three doubles and colours with alpha four, whatever the record holds:
      // an "Lcl Scaling" holding 1, 1 is written as 1, 1, 0.
      for (std::size_t i = 0; i < (kind == Kind::kVector ? 3u : 4u); ++i) out.Double(fbx6::Number(p, first + i));
      break;
    case Kind::kAsStored:
      // Unlisted types keep each value's own form: texts as strings, anything else as a double.
      for (std::size_t i = first; i < p.PropertyCount(); ++i)
        if (fbx6::IsText(p, i))
          out.String(p.Property(i).Text());
        else
          out.Double(fbx6::Number(p, i));
      break;
  }
}

}  // namespace

void Fbx6Properties::Begin(FbxBinaryWriter& out, std::string_view name, std::string_view type, std::string_view flags) {
  out.Begin("P");
  out.String(name);
  out.String(type);
  out.String("");
  out.String(flags);
}

void Fbx6Properties::Translate(FbxRecord properties60, FbxBinaryWriter& out, bool (*keep)(std::string_view)) {
  out.Begin("Properties70");
  out.Scope();
  for (FbxRecord p : properties60.children()) {
    // A property needs at least a name and a type; other children are skipped.
    if (p.Name() != "Property" || p.PropertyCount() < 2) continue;
    const std::string_view name = p.Property(0).Text(), type = p.Property(1).Text(), flags = p.Property(2).Text();
    // With a keep filter, a property the filter rejects still goes over when its flags contain
    // 'U'.
    if (keep && !keep(name) && flags.find('U') == std::string_view::npos) continue;
    Begin(out, name, type, flags);
    // Values start after the name, type and flags, at index 3.
    Values(p, 3, KindOf(type), out);
    out.End();
  }
  out.End();
}
