/*
 * Reads a FED file into a Model in one recursive-descent pass and answers lookups on that Model.
 * Parse gives the text to a Parser. Its ParseAll walks the top-level forms and calls ObjectClass
 * and InteractionClass, which recurse into nested classes and call the Model's Add methods as each
 * form is read. Handles therefore follow file order, and a subclass always gets a larger handle
 * than its parent. Any fault throws FedError through Fail, so the caller never gets a partly built
 * model. The Model keeps, for each class, a name map of its own members, and, for each member
 * handle, a slot naming its class; the lookups combine these with a walk up the parent chain.
 */
#include "rti/Fed.h"

#include <string_view>

namespace RTIfed {

namespace {

// Every parse fault ends here. Callers pass either the current line or the line where a form was
// opened. Close passes the opening line, so a missing ')' points at its '(' rather than at the end
// of the text.
[[noreturn]] void Fail(int line, const std::string& what) {
  throw FedError("line " + std::to_string(line) + ": " + what);
}

// The C library's forms go through the locale on every character; the format is ASCII.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// One pass over the text, building the model as the forms go by: no tree, so time and memory
// stay linear in the size of the file. Atoms point into the text.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  // Expects exactly one (FED ...) form, with only whitespace and ';' comments around it. Inside
  // it, (objects ...) and (interactions ...) are read, and every other sublist is skipped whole. A
  // section may appear more than once; a class named again in a later section fails as defined
  // twice.
  Model ParseAll() {
    Skip();
    if (pos_ >= s_.size()) Fail(line_, "empty file");
    // A leading ')' gets its own message; otherwise it would be reported as a file that does not
    // start with (FED.
    if (s_[pos_] == ')') Fail(line_, "unexpected ')'");
    const int line = line_;
    // Open cannot fail here, since '(' was just checked; it steps in before the head word is read.
    // The head word is matched case-insensitively, so (Fed and (FED both pass.
    if (s_[pos_] != '(' || !Open() || !IsWord(Atom(), "fed")) Fail(line, "the file does not start with (FED");
    while (!Close(line)) {
      if (s_[pos_] != '(') Fail(line_, "unexpected word '" + std::string(Atom()) + "'");
      const int at = line_;
      Open();
      if (AtEnd()) Fail(at, "missing ')'");
      // A sublist whose first element is itself a list has no head word, and it falls to the skip
      // branch.
      const bool isList = s_[pos_] == '(';
      const std::string_view head = isList ? std::string_view() : Atom();
      if (IsWord(head, "objects")) {
        while (!Close(at)) ObjectClass(ExpectClass(), 0);
      } else if (IsWord(head, "interactions")) {
        while (!Close(at)) InteractionClass(ExpectClass(), 0);
      } else {
        SkipRest(at);  // (Federation ...), (FEDversion ...), (spaces ...) carry nothing this RTI uses.
      }
    }
    Skip();
    if (pos_ < s_.size()) Fail(line_, "text after the closing parenthesis");
    return std::move(model_);
  }

 private:
  // Case folding applies only to the text side, so w must already be lower case, as every literal
  // passed here is. Example: 'Objects' matches "objects", but a mixed-case w such as "FED" could
  // never match.
  static bool IsWord(std::string_view a, std::string_view w) {
    if (a.size() != w.size()) return false;
    for (size_t i = 0; i < w.size(); ++i)
      if (Lower(a[i]) != w[i]) return false;
    return true;
  }

  // Newlines are counted only here and inside quoted atoms, so line_ stays right only if every
  // advance over text goes through Skip or Atom. A ';' comment runs up to the newline, which the
  // next turn of the loop counts.
  void Skip() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (IsSpace(c)) {
        ++pos_;
      } else if (c == ';') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }
  bool AtEnd() {
    Skip();
    return pos_ >= s_.size();
  }
  // At '(': steps in, one level deeper.
  bool Open() {
    if (s_[pos_] != '(') return false;
    // The depth cap also bounds the recursion of SkipRest, ObjectClass and InteractionClass, each
    // of which goes one level down per Open.
    if (++depth_ > 64) Fail(line_, "nesting too deep");
    ++pos_;
    Skip();
    return true;
  }
  // True (and steps out) at the ')' that ends the list opened on line `opened`.
  bool Close(int opened) {
    // Running out of text while a list is still open is the only way a missing ')' is detected.
    if (AtEnd()) Fail(opened, "missing ')'");
    if (s_[pos_] != ')') return false;
    ++pos_;
    --depth_;
    return true;
  }
  // The next atom, or empty when a list or the end comes next.
  std::string_view Atom() {
    // Returns empty without moving at '(' or ')', so callers can tell a missing field from a
    // present one. A quoted "" also comes back empty, and Need treats it as missing.
    if (AtEnd() || s_[pos_] == '(' || s_[pos_] == ')') return {};
    // A quoted atom may span lines and has no escapes, so it cannot contain '"'. The returned view
    // excludes the quotes.
    if (s_[pos_] == '"') {
      const size_t end = s_.find('"', pos_ + 1);
      if (end == std::string::npos) Fail(line_, "unterminated string");
      const std::string_view a = s_.substr(pos_ + 1, end - pos_ - 1);
      for (char ch : a) line_ += ch == '\n';
      pos_ = end + 1;
      return a;
    }
    const size_t start = pos_;
    while (pos_ < s_.size() && !IsSpace(s_[pos_]) && s_[pos_] != '(' && s_[pos_] != ')' && s_[pos_] != ';') ++pos_;
    return s_.substr(start, pos_ - start);
  }
  // Copies the atom because it becomes a Model key or part of an error message; line is the line
  // of the enclosing form, used in the error.
  std::string Need(int line, const char* what) {
    const std::string_view a = Atom();
    if (a.empty()) Fail(line, std::string("missing ") + what);
    return std::string(a);
  }
  // Consumes everything up to and including the ')' of a list that is already open, descending
  // into nested lists.
  void SkipRest(int opened) {
    while (!Close(opened)) {
      if (s_[pos_] == '(') {
        const int at = line_;
        Open();
        SkipRest(at);
      } else if (Atom().empty()) {
        Fail(line_, "unexpected text");
      }
    }
  }
  // At "(class": steps in and returns the line of the form.
  int ExpectClass() {
    const int at = line_;
    if (s_[pos_] != '(') Fail(at, "expected (class");
    Open();
    // The head must be the word 'class', bare or quoted; a nested list or the end of the text in
    // its place fails with the same message.
    if (AtEnd() || s_[pos_] == '(' || !IsWord(Atom(), "class")) Fail(at, "expected (class");
    return at;
  }
  // The transport is only validated, then dropped; the Model has no field for it.
  void CheckTransport(int line) {
    const std::string t = Need(line, "transport");
    if (!IsWord(t, "reliable") && !IsWord(t, "best_effort")) Fail(line, "unknown transport '" + t + "'");
  }
  // Maps the order word to the timestamp flag: timestamp gives true, receive gives false, and
  // anything else fails.
  bool ReadOrder(int line) {
    const std::string o = Need(line, "order");
    if (IsWord(o, "timestamp")) return true;
    if (IsWord(o, "receive")) return false;
    Fail(line, "unknown order '" + o + "'");
  }
  // Inside a list: steps in and returns its head word, or empty when it has none.
  std::string_view Entry(int& at) {
    // at receives the line of the list's '(', so errors raised inside the entry, and its Close,
    // point there.
    at = line_;
    Open();
    return Atom();
  }

  // Reads the rest of a (class ...) form: the name, then any mix of (attribute ...) and nested
  // (class ...) entries. The class is registered before its contents, so it gets a smaller handle
  // than its subclasses, and AddAttribute can see the chain of classes built so far.
  void ObjectClass(int line, Handle parent) {
    const std::string name = Need(line, "class name");
    const Handle self = model_.AddObjectClass(name, parent);
    if (!self) Fail(line, "object class '" + name + "' defined twice");
    while (!Close(line)) {
      if (s_[pos_] != '(') Fail(line_, "unexpected entry in object class '" + name + "'");
      int at = 0;
      const std::string_view head = Entry(at);
      // An attribute is (attribute name transport order [space]): three fields are required, a
      // fourth is skipped and a fifth is rejected.
      if (IsWord(head, "attribute")) {
        const std::string a = Need(at, "attribute name");
        CheckTransport(at);
        const bool timestamp = ReadOrder(at);
        if (!Close(at)) {
          // If a list stands in this place, Atom does not consume it, so the next Close fails and
          // reports too many fields.
          Atom();  // a routing space
          if (!Close(at)) Fail(at, "too many fields in attribute '" + a + "'");
        }
        if (!model_.AddAttribute(self, a, timestamp)) Fail(at, "attribute '" + a + "' defined twice");
      } else if (IsWord(head, "class")) {
        ObjectClass(at, self);
      } else {
        Fail(at, "unexpected entry in object class '" + name + "'");
      }
    }
  }

  // An interaction class carries its transport and order on the class itself, ahead of its
  // entries. The order is read inside the AddInteractionClass call, so the flag is stored when the
  // class is created.
  void InteractionClass(int line, Handle parent) {
    const std::string name = Need(line, "interaction class name");
    CheckTransport(line);
    const Handle self = model_.AddInteractionClass(name, parent, ReadOrder(line));
    if (!self) Fail(line, "interaction class '" + name + "' defined twice");
    while (!Close(line)) {
      if (s_[pos_] != '(') {
        // Bare words among the entries are taken as routing space names and dropped, in any
        // number.
        Atom();  // a routing space name
        continue;
      }
      int at = 0;
      const std::string_view head = Entry(at);
      if (IsWord(head, "parameter")) {
        const std::string p = Need(at, "parameter name");
        // Whatever follows the parameter name in its list, nested lists included, is ignored.
        SkipRest(at);
        if (!model_.AddParameter(self, p)) Fail(at, "parameter '" + p + "' defined twice");
      } else if (IsWord(head, "class")) {
        InteractionClass(at, self);
      } else {
        Fail(at, "unexpected entry in interaction class '" + name + "'");
      }
    }
  }

  // Atoms are views into the caller's text, so the text must outlive the Parser; the Model stores
  // only copies.
  std::string_view s_;
  size_t pos_ = 0;
  int line_ = 1;
  int depth_ = 0;
  Model model_;
};

}  // namespace

Model Parse(std::string_view text) { return Parser(text).ParseAll(); }

// Handle 0, which marks a root's parent, and any handle past the end give nullptr; that is what
// ends the parent walks below.
const ObjectClass* Model::Object(Handle h) const { return h >= 1 && h <= objects.size() ? &objects[h - 1] : nullptr; }

const InteractionClass* Model::Interaction(Handle h) const {
  return h >= 1 && h <= interactions.size() ? &interactions[h - 1] : nullptr;
}

namespace {

// 0 can mean absent because every handle handed out is at least 1.
Handle Lookup(const std::unordered_map<std::string, Handle>& names, const std::string& name) {
  auto it = names.find(name);
  return it == names.end() ? 0 : it->second;
}

// A class by its bare name ("Tank") or by its path from the root ("ObjectRoot.Vehicle.Tank"),
// the standard's form; every name of the path must be the parent of the next. A FED file may name
// a class with a dot in it: that name, as written, is found first.
template <class Classes>
Handle ByName(const std::unordered_map<std::string, Handle>& names, const Classes& classes, const std::string& name) {
  if (const Handle exact = Lookup(names, name)) return exact;
  // Example: "ObjectRoot.Vehicle.Tank" is not a key, so leaf is Tank. Tank's parent must be named
  // Vehicle, Vehicle's parent ObjectRoot, and ObjectRoot must have no parent; otherwise the result
  // is 0. "Vehicle.Tank" fails when Vehicle has a parent, because the path must start at a root.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return 0;
  const Handle leaf = Lookup(names, name.substr(dot + 1));
  size_t end = dot;
  for (Handle h = leaf; h;) {
    const Handle parent = classes[h - 1].parent;
    if (end == 0) return 0;  // an empty name in the path
    const size_t start = name.rfind('.', end - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    if (!parent || classes[parent - 1].name != name.substr(from, end - from)) return 0;
    if (start == std::string::npos) return classes[parent - 1].parent == 0 ? leaf : 0;
    end = start;
    h = parent;
  }
  // Reached only when the last name of the path is not a class.
  return 0;
}

}  // namespace

Handle Model::ObjectByName(const std::string& name) const { return ByName(objectNames_, objects, name); }

Handle Model::InteractionByName(const std::string& name) const { return ByName(interactionNames_, interactions, name); }

// The attribute handle alone finds the attribute through its slot; cls only decides visibility. An
// attribute of Vehicle is found for its subclass Tank, but one of Tank is not found for Vehicle.
// An out-of-range cls fails ObjectIsA and gives nullptr.
const Attribute* Model::FindAttribute(Handle cls, Handle attribute) const {
  if (attribute < 1 || attribute > attributeSlots_.size()) return nullptr;
  const Slot& s = attributeSlots_[attribute - 1];
  return ObjectIsA(cls, s.cls) ? &objects[s.cls - 1].attributes[s.index] : nullptr;
}

Handle Model::AttributeByName(Handle cls, const std::string& name) const {
  // Walks from cls up to its root, checking each class's own names; an invalid cls gives 0 at
  // once.
  for (const ObjectClass* c = Object(cls); c; c = Object(c->parent))
    if (const Handle h = Lookup(attributeNames_[c->handle - 1], name)) return h;
  return 0;
}

// The same visibility rule as FindAttribute, applied to interaction classes.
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
  // The name map is tried first, so a duplicate returns 0 before anything is pushed.
  // attributeNames_ grows alongside objects so it stays indexed by handle - 1.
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
  // One lookup in the class's own names (the insertion itself), then the ancestors'.
  const Handle h = static_cast<Handle>(attributeSlots_.size() + 1);
  // For a root class the parent is 0, so AttributeByName returns 0 at once and only the class's
  // own names are checked. The ancestor test runs first, so a rejected name is never inserted.
  if (AttributeByName(objects[cls - 1].parent, name) || !attributeNames_[cls - 1].emplace(name, h).second) return 0;
  std::vector<Attribute>& own = objects[cls - 1].attributes;
  // The slot records the index the attribute is about to take in its class's own list, so
  // FindAttribute reaches it without a search.
  attributeSlots_.push_back(Slot{cls, static_cast<uint32_t>(own.size())});
  own.push_back(Attribute{name, h, timestamp});
  return h;
}

Handle Model::AddInteractionClass(const std::string& name, Handle parent, bool timestamp) {
  const Handle h = static_cast<Handle>(interactions.size() + 1);
  // As with object classes, a duplicate name returns 0 before anything is pushed, and
  // parameterNames_ grows alongside interactions.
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
  const Handle h = static_cast<Handle>(parameterSlots_.size() + 1);
  // Same order as AddAttribute: names in ancestors are checked, then the class's own map.
  if (ParameterByName(interactions[cls - 1].parent, name) || !parameterNames_[cls - 1].emplace(name, h).second)
    return 0;
  std::vector<Parameter>& own = interactions[cls - 1].parameters;
  parameterSlots_.push_back(Slot{cls, static_cast<uint32_t>(own.size())});
  own.push_back(Parameter{name, h});
  return h;
}

// True for cls itself. An invalid cls, or ancestor 0, gives false, because no class has handle 0.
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
