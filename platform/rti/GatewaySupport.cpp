// Support services: the handles and names of the execution's classes, attributes,
// interactions, parameters and objects.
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

void AttributeHandle(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  const std::string name = r.Str();
  const Handle cls = r.U32();
  r.End();
  s.ObjectClass(f, cls);
  ok.U32(Found(f.exec->model.AttributeByName(cls, name), name));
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
  ok.U32(Found(f.exec->model.ParameterByName(cls, name), name));
}

void ObjectName(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  const Handle obj = r.U32();
  r.End();
  ok.Str(s.FindObject(f, obj).name);
}

}  // namespace

const RequestReg kSupportRequests[] = {
    {kClassHandle, ClassHandle},
    {kClassName, ClassName},
    {kAttributeHandle, AttributeHandle},
    {kInteractionHandle, InteractionHandle},
    {kParameterHandle, ParameterHandle},
    {kObjectName, ObjectName},
    {0, nullptr},
};

}  // namespace RTIgate
