// Support services: the handles and names of the execution's classes, attributes,
// interactions, parameters and objects, both ways.
#include "rti/GatewayState.h"

namespace RTIgate {

using namespace RTIwire;

namespace {

void ClassHandle(GatewayState&, Federate& f, Reader& r, Writer& ok) {
  const std::string name = r.Str();
  r.End();
  ok.U32(Found(f.exec->model.ObjectByName(name), name));
}

void ClassName(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  const Handle cls = r.U32();
  r.End();
  ok.Str(s.ObjectClass(f, cls).name);
}

// An attribute or parameter by its own name, else by its class's path and its own name
// ("ObjectRoot.Car.Speed"), the named class being the given one or one it inherits from.
template <class ClassByName, class IsA, class MemberByName>
Handle ByPath(const std::string& name, Handle cls, ClassByName byName, IsA isA, MemberByName member) {
  if (const Handle h = member(cls, name)) return h;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return 0;
  const Handle named = byName(name.substr(0, dot));
  return named && isA(cls, named) ? member(named, name.substr(dot + 1)) : 0;
}

void AttributeHandle(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  const std::string name = r.Str();
  const Handle cls = r.U32();
  r.End();
  s.ObjectClass(f, cls);
  const RTIfed::Model& m = f.exec->model;
  ok.U32(Found(ByPath(
                   name, cls, [&](const std::string& n) { return m.ObjectByName(n); },
                   [&](Handle c, Handle a) { return m.ObjectIsA(c, a); },
                   [&](Handle c, const std::string& n) { return m.AttributeByName(c, n); }),
               name));
}

void InteractionHandle(GatewayState&, Federate& f, Reader& r, Writer& ok) {
  const std::string name = r.Str();
  r.End();
  ok.U32(Found(f.exec->model.InteractionByName(name), name));
}

void ParameterHandle(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  const std::string name = r.Str();
  const Handle cls = r.U32();
  r.End();
  s.InteractionClass(f, cls);
  const RTIfed::Model& m = f.exec->model;
  ok.U32(Found(ByPath(
                   name, cls, [&](const std::string& n) { return m.InteractionByName(n); },
                   [&](Handle c, Handle a) { return m.InteractionIsA(c, a); },
                   [&](Handle c, const std::string& n) { return m.ParameterByName(c, n); }),
               name));
}

void ObjectName(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  const Handle obj = r.U32();
  r.End();
  ok.Str(s.FindObject(f, obj).name);
}

// The name of an attribute or a parameter that the lookup found, or NotDefined.
template <class NotDefined, class Member>
const std::string& NameOf(const Member* found, const char* what, Handle h) {
  if (!found) throw NotDefined(HandleText(what, h).c_str());
  return found->name;
}

void AttributeName(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  const Handle a = r.U32();
  const Handle cls = r.U32();
  r.End();
  s.ObjectClass(f, cls);
  ok.Str(NameOf<RTI::AttributeNotDefined>(f.exec->model.FindAttribute(cls, a), "attribute", a));
}

void InteractionName(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  const Handle cls = r.U32();
  r.End();
  ok.Str(s.InteractionClass(f, cls).name);
}

void ParameterName(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  const Handle p = r.U32();
  const Handle cls = r.U32();
  r.End();
  s.InteractionClass(f, cls);
  ok.Str(NameOf<RTI::InteractionParameterNotDefined>(f.exec->model.FindParameter(cls, p), "parameter", p));
}

void ObjectHandle(GatewayState&, Federate& f, Reader& r, Writer& ok) {
  const std::string name = r.Str();
  r.End();
  auto it = f.exec->objectNames.find(name);
  if (it == f.exec->objectNames.end()) throw RTI::ObjectNotKnown(name.c_str());
  ok.U32(it->second);
}

// The class the federate knows the object as: its own class for the registrant, the class it
// was discovered as for the others.
void ObjectClassOf(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  const Handle obj = r.U32();
  r.End();
  const Object& o = s.FindObject(f, obj);
  const Handle known = o.registrant == f.handle ? o.cls : s.SubscribedClassFor(f, o.cls);
  ok.U32(known ? known : o.cls);
}

}  // namespace

const RequestReg kSupportRequests[] = {
    {kClassHandle, ClassHandle},         {kClassName, ClassName},
    {kAttributeHandle, AttributeHandle}, {kInteractionHandle, InteractionHandle},
    {kParameterHandle, ParameterHandle}, {kObjectName, ObjectName},
    {kAttributeName, AttributeName},     {kInteractionName, InteractionName},
    {kParameterName, ParameterName},     {kObjectHandle, ObjectHandle},
    {kObjectClass, ObjectClassOf},       {0, nullptr},
};

}  // namespace RTIgate
