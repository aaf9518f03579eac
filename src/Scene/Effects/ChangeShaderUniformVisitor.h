// Sets a float uniform of a given name in every drawable state set below a node that carries a
// shader program.
#pragma once

#include <osg/Geode>
#include <osg/NodeVisitor>
#include <string>

class ChangeShaderUniformVisitor : public osg::NodeVisitor {
 public:
  ChangeShaderUniformVisitor(const std::string& uniform, float value);

  void apply(osg::Geode& geode) override;

 private:
  std::string uniform_;
  float value_;
};
