#include "rti/Fed.h"

#include <cctype>
#include <string_view>

namespace RTIfed {

namespace {

// Atoms point into the text, which outlives the tree.
struct Node {
  bool list = false;
  std::string_view atom;
  std::vector<Node> items;
  int line = 0;
};

[[noreturn]] void Fail(int line, const std::string& what) {
  throw FedError("line " + std::to_string(line) + ": " + what);
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {}

  Node ParseAll() {
    Skip();
    if (pos_ >= s_.size()) Fail(line_, "empty file");
    Node n = ParseNode(0);
    Skip();
    if (pos_ < s_.size()) Fail(line_, "text after the closing parenthesis");
    return n;
  }

 private:
  void Skip() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (c == ';') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  Node ParseNode(int depth) {
    if (depth > 64) Fail(line_, "nesting too deep");
    Node n;
    n.line = line_;
    const char c = s_[pos_];
    if (c == ')') Fail(line_, "unexpected ')'");
    if (c == '(') {
      n.list = true;
      ++pos_;
      for (;;) {
        Skip();
        if (pos_ >= s_.size()) Fail(n.line, "missing ')'");
        if (s_[pos_] == ')') {
          ++pos_;
          return n;
        }
        n.items.push_back(ParseNode(depth + 1));
      }
    }
    if (c == '"') {
      const size_t end = s_.find('"', pos_ + 1);
      if (end == std::string::npos) Fail(line_, "unterminated string");
      n.atom = s_.substr(pos_ + 1, end - pos_ - 1);
      for (char ch : n.atom) line_ += ch == '\n';
      pos_ = end + 1;
      return n;
    }
    const size_t start = pos_;
    while (pos_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[pos_])) && s_[pos_] != '(' &&
           s_[pos_] != ')' && s_[pos_] != ';')
      ++pos_;
    n.atom = s_.substr(start, pos_ - start);
    return n;
  }

  std::string_view s_;
  size_t pos_ = 0;
  int line_ = 1;
};

bool IsWord(const Node& n, std::string_view w) {
  if (n.list) return false;
  if (n.atom.size() != w.size()) return false;
  for (size_t i = 0; i < w.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(n.atom[i])) != w[i]) return false;
  return true;
}

bool IsForm(const Node& n, const char* head) { return n.list && !n.items.empty() && IsWord(n.items[0], head); }

std::string AtomAt(const Node& n, size_t i, const char* what) {
  if (i >= n.items.size() || n.items[i].list || n.items[i].atom.empty()) Fail(n.line, std::string("missing ") + what);
  return std::string(n.items[i].atom);
}

void CheckTransport(const Node& n, size_t i) {
  const std::string t = AtomAt(n, i, "transport");
  if (!IsWord(n.items[i], "reliable") && !IsWord(n.items[i], "best_effort"))
    Fail(n.line, "unknown transport '" + t + "'");
}

bool ReadOrder(const Node& n, size_t i) {
  const std::string o = AtomAt(n, i, "order");
  if (IsWord(n.items[i], "timestamp")) return true;
  if (IsWord(n.items[i], "receive")) return false;
  Fail(n.line, "unknown order '" + o + "'");
}

class Builder {
 public:
  Model model;

  void ObjectClassNode(const Node& n, Handle parent) {
    const std::string name = AtomAt(n, 1, "class name");
    const Handle self = model.AddObjectClass(name, parent);
    if (!self) Fail(n.line, "object class '" + name + "' defined twice");
    for (size_t i = 2; i < n.items.size(); ++i) {
      const Node& item = n.items[i];
      if (IsForm(item, "attribute")) {
        const std::string a = AtomAt(item, 1, "attribute name");
        CheckTransport(item, 2);
        const bool timestamp = ReadOrder(item, 3);
        if (item.items.size() > 5) Fail(item.line, "too many fields in attribute '" + a + "'");
        if (!model.AddAttribute(self, a, timestamp)) Fail(item.line, "attribute '" + a + "' defined twice");
      } else if (IsForm(item, "class")) {
        ObjectClassNode(item, self);
      } else {
        Fail(item.line, "unexpected entry in object class '" + name + "'");
      }
    }
  }

  void InteractionClassNode(const Node& n, Handle parent) {
    const std::string name = AtomAt(n, 1, "interaction class name");
    CheckTransport(n, 2);
    const Handle self = model.AddInteractionClass(name, parent, ReadOrder(n, 3));
    if (!self) Fail(n.line, "interaction class '" + name + "' defined twice");
    for (size_t i = 4; i < n.items.size(); ++i) {
      const Node& item = n.items[i];
      if (!item.list) continue;  // a routing space name
      if (IsForm(item, "parameter")) {
        const std::string p = AtomAt(item, 1, "parameter name");
        if (!model.AddParameter(self, p)) Fail(item.line, "parameter '" + p + "' defined twice");
      } else if (IsForm(item, "class")) {
        InteractionClassNode(item, self);
      } else {
        Fail(item.line, "unexpected entry in interaction class '" + name + "'");
      }
    }
  }
};

}  // namespace

Model Parse(const std::string& text) {
  const Node top = Lexer(text).ParseAll();
  if (!IsForm(top, "fed")) Fail(top.line, "the file does not start with (FED");
  Builder b;
  for (size_t i = 1; i < top.items.size(); ++i) {
    const Node& section = top.items[i];
    if (!section.list) Fail(section.line, "unexpected word '" + std::string(section.atom) + "'");
    if (IsForm(section, "objects")) {
      for (size_t j = 1; j < section.items.size(); ++j) {
        if (!IsForm(section.items[j], "class")) Fail(section.items[j].line, "expected (class");
        b.ObjectClassNode(section.items[j], 0);
      }
    } else if (IsForm(section, "interactions")) {
      for (size_t j = 1; j < section.items.size(); ++j) {
        if (!IsForm(section.items[j], "class")) Fail(section.items[j].line, "expected (class");
        b.InteractionClassNode(section.items[j], 0);
      }
    }
    // (Federation ...), (FEDversion ...), (spaces ...) carry nothing this RTI uses.
  }
  return std::move(b.model);
}

const ObjectClass* Model::Object(Handle h) const { return h >= 1 && h <= objects.size() ? &objects[h - 1] : nullptr; }

const InteractionClass* Model::Interaction(Handle h) const {
  return h >= 1 && h <= interactions.size() ? &interactions[h - 1] : nullptr;
}

namespace {

Handle Lookup(const std::unordered_map<std::string, Handle>& names, const std::string& name) {
  auto it = names.find(name);
  return it == names.end() ? 0 : it->second;
}

}  // namespace

Handle Model::ObjectByName(const std::string& name) const { return Lookup(objectNames_, name); }

Handle Model::InteractionByName(const std::string& name) const { return Lookup(interactionNames_, name); }

const Attribute* Model::FindAttribute(Handle cls, Handle attribute) const {
  if (attribute < 1 || attribute > attributeSlots_.size()) return nullptr;
  const Slot& s = attributeSlots_[attribute - 1];
  return ObjectIsA(cls, s.cls) ? &objects[s.cls - 1].attributes[s.index] : nullptr;
}

Handle Model::AttributeByName(Handle cls, const std::string& name) const {
  for (const ObjectClass* c = Object(cls); c; c = Object(c->parent))
    if (const Handle h = Lookup(attributeNames_[c->handle - 1], name)) return h;
  return 0;
}

const Parameter* Model::FindParameter(Handle cls, Handle parameter) const {
  if (parameter < 1 || parameter > parameterSlots_.size()) return nullptr;
  const Slot& s = parameterSlots_[parameter - 1];
  return InteractionIsA(cls, s.cls) ? &interactions[s.cls - 1].parameters[s.index] : nullptr;
}

Handle Model::ParameterByName(Handle cls, const std::string& name) const {
  for (const InteractionClass* c = Interaction(cls); c; c = Interaction(c->parent))
    if (const Handle h = Lookup(parameterNames_[c->handle - 1], name)) return h;
  return 0;
}

Handle Model::AddObjectClass(const std::string& name, Handle parent) {
  const Handle h = static_cast<Handle>(objects.size() + 1);
  if (!objectNames_.emplace(name, h).second) return 0;
  ObjectClass c;
  c.name = name;
  c.handle = h;
  c.parent = parent;
  objects.push_back(std::move(c));
  attributeNames_.emplace_back();
  return h;
}

Handle Model::AddAttribute(Handle cls, const std::string& name, bool timestamp) {
  if (AttributeByName(cls, name)) return 0;
  const Handle h = static_cast<Handle>(attributeSlots_.size() + 1);
  std::vector<Attribute>& own = objects[cls - 1].attributes;
  attributeSlots_.push_back(Slot{cls, static_cast<uint32_t>(own.size())});
  own.push_back(Attribute{name, h, timestamp});
  attributeNames_[cls - 1].emplace(name, h);
  return h;
}

Handle Model::AddInteractionClass(const std::string& name, Handle parent, bool timestamp) {
  const Handle h = static_cast<Handle>(interactions.size() + 1);
  if (!interactionNames_.emplace(name, h).second) return 0;
  InteractionClass c;
  c.name = name;
  c.handle = h;
  c.parent = parent;
  c.timestamp = timestamp;
  interactions.push_back(std::move(c));
  parameterNames_.emplace_back();
  return h;
}

Handle Model::AddParameter(Handle cls, const std::string& name) {
  if (ParameterByName(cls, name)) return 0;
  const Handle h = static_cast<Handle>(parameterSlots_.size() + 1);
  std::vector<Parameter>& own = interactions[cls - 1].parameters;
  parameterSlots_.push_back(Slot{cls, static_cast<uint32_t>(own.size())});
  own.push_back(Parameter{name, h});
  parameterNames_[cls - 1].emplace(name, h);
  return h;
}

bool Model::ObjectIsA(Handle cls, Handle ancestor) const {
  for (const ObjectClass* c = Object(cls); c; c = Object(c->parent))
    if (c->handle == ancestor) return true;
  return false;
}

bool Model::InteractionIsA(Handle cls, Handle ancestor) const {
  for (const InteractionClass* c = Interaction(cls); c; c = Interaction(c->parent))
    if (c->handle == ancestor) return true;
  return false;
}

}  // namespace RTIfed
