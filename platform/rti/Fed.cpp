#include "rti/Fed.h"

#include <cctype>
#include <map>
#include <memory>

namespace RTIfed {

namespace {

struct Node {
  bool list = false;
  std::string atom;
  std::vector<Node> items;
  int line = 0;
};

[[noreturn]] void Fail(int line, const std::string& what) {
  throw FedError("line " + std::to_string(line) + ": " + what);
}

class Lexer {
 public:
  explicit Lexer(const std::string& text) : s_(text) {}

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

  const std::string& s_;
  size_t pos_ = 0;
  int line_ = 1;
};

bool IsWord(const Node& n, const char* word) {
  if (n.list) return false;
  const std::string w(word);
  if (n.atom.size() != w.size()) return false;
  for (size_t i = 0; i < w.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(n.atom[i])) != w[i]) return false;
  return true;
}

bool IsForm(const Node& n, const char* head) { return n.list && !n.items.empty() && IsWord(n.items[0], head); }

const std::string& AtomAt(const Node& n, size_t i, const char* what) {
  if (i >= n.items.size() || n.items[i].list || n.items[i].atom.empty()) Fail(n.line, std::string("missing ") + what);
  return n.items[i].atom;
}

void CheckTransport(const Node& n, size_t i) {
  const std::string& t = AtomAt(n, i, "transport");
  if (!IsWord(n.items[i], "reliable") && !IsWord(n.items[i], "best_effort"))
    Fail(n.line, "unknown transport '" + t + "'");
}

bool ReadOrder(const Node& n, size_t i) {
  const std::string& o = AtomAt(n, i, "order");
  if (IsWord(n.items[i], "timestamp")) return true;
  if (IsWord(n.items[i], "receive")) return false;
  Fail(n.line, "unknown order '" + o + "'");
}

class Builder {
 public:
  Model model;

  void ObjectClassNode(const Node& n, Handle parent) {
    ObjectClass c;
    c.name = AtomAt(n, 1, "class name");
    c.parent = parent;
    c.handle = static_cast<Handle>(model.objects.size() + 1);
    Unique(objectNames_, c.name, n.line, "object class");
    model.objects.push_back(c);
    const Handle self = c.handle;
    std::map<std::string, bool> seen;
    for (size_t i = 2; i < n.items.size(); ++i) {
      const Node& item = n.items[i];
      if (IsForm(item, "attribute")) {
        Attribute a;
        a.name = AtomAt(item, 1, "attribute name");
        CheckTransport(item, 2);
        a.timestamp = ReadOrder(item, 3);
        if (item.items.size() > 5) Fail(item.line, "too many fields in attribute '" + a.name + "'");
        if (model.AttributeByName(self, a.name) != 0) Fail(item.line, "attribute '" + a.name + "' defined twice");
        a.handle = ++attributeCount_;
        model.objects[self - 1].attributes.push_back(a);
      } else if (IsForm(item, "class")) {
        ObjectClassNode(item, self);
      } else {
        Fail(item.line, "unexpected entry in object class '" + model.objects[self - 1].name + "'");
      }
    }
  }

  void InteractionClassNode(const Node& n, Handle parent) {
    InteractionClass c;
    c.name = AtomAt(n, 1, "interaction class name");
    CheckTransport(n, 2);
    c.timestamp = ReadOrder(n, 3);
    c.parent = parent;
    c.handle = static_cast<Handle>(model.interactions.size() + 1);
    Unique(interactionNames_, c.name, n.line, "interaction class");
    model.interactions.push_back(c);
    const Handle self = c.handle;
    for (size_t i = 4; i < n.items.size(); ++i) {
      const Node& item = n.items[i];
      if (!item.list) continue;  // a routing space name
      if (IsForm(item, "parameter")) {
        Parameter p;
        p.name = AtomAt(item, 1, "parameter name");
        if (model.ParameterByName(self, p.name) != 0) Fail(item.line, "parameter '" + p.name + "' defined twice");
        p.handle = ++parameterCount_;
        model.interactions[self - 1].parameters.push_back(p);
      } else if (IsForm(item, "class")) {
        InteractionClassNode(item, self);
      } else {
        Fail(item.line, "unexpected entry in interaction class '" + model.interactions[self - 1].name + "'");
      }
    }
  }

 private:
  static void Unique(std::map<std::string, int>& names, const std::string& name, int line, const char* what) {
    if (!names.emplace(name, line).second) Fail(line, std::string(what) + " '" + name + "' defined twice");
  }
  std::map<std::string, int> objectNames_, interactionNames_;
  Handle attributeCount_ = 0, parameterCount_ = 0;
};

}  // namespace

Model Parse(const std::string& text) {
  const Node top = Lexer(text).ParseAll();
  if (!IsForm(top, "fed")) Fail(top.line, "the file does not start with (FED");
  Builder b;
  for (size_t i = 1; i < top.items.size(); ++i) {
    const Node& section = top.items[i];
    if (!section.list) Fail(section.line, "unexpected word '" + section.atom + "'");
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

Handle Model::ObjectByName(const std::string& name) const {
  for (const auto& c : objects)
    if (c.name == name) return c.handle;
  return 0;
}

Handle Model::InteractionByName(const std::string& name) const {
  for (const auto& c : interactions)
    if (c.name == name) return c.handle;
  return 0;
}

const Attribute* Model::FindAttribute(Handle cls, Handle attribute) const {
  for (const ObjectClass* c = Object(cls); c; c = Object(c->parent))
    for (const auto& a : c->attributes)
      if (a.handle == attribute) return &a;
  return nullptr;
}

Handle Model::AttributeByName(Handle cls, const std::string& name) const {
  for (const ObjectClass* c = Object(cls); c; c = Object(c->parent))
    for (const auto& a : c->attributes)
      if (a.name == name) return a.handle;
  return 0;
}

const Parameter* Model::FindParameter(Handle cls, Handle parameter) const {
  for (const InteractionClass* c = Interaction(cls); c; c = Interaction(c->parent))
    for (const auto& p : c->parameters)
      if (p.handle == parameter) return &p;
  return nullptr;
}

Handle Model::ParameterByName(Handle cls, const std::string& name) const {
  for (const InteractionClass* c = Interaction(cls); c; c = Interaction(c->parent))
    for (const auto& p : c->parameters)
      if (p.name == name) return p.handle;
  return 0;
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
