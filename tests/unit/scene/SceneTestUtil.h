// Helpers of the scene tests: capture what a call prints on standard output, byte for byte, and
// run a call that ends the process in a child.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <string>

namespace scenetest {

// Everything fn writes to file descriptor 1 (std::cout and C stdio alike).
inline std::string CaptureStdout(const std::function<void()>& fn) {
  std::cout.flush();
  std::fflush(stdout);
  FILE* tmp = std::tmpfile();
  const int saved = dup(1);
  dup2(fileno(tmp), 1);
  fn();
  std::cout.flush();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string out;
  std::rewind(tmp);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) out.append(buf, n);
  std::fclose(tmp);
  return out;
}

struct ChildResult {
  int exitCode = -1;  // -1 when the child did not exit normally
  std::string output;
};

// Runs fn in a forked child with its standard output captured; fn is expected to end the
// process (a return counts as exit code 0).
inline ChildResult RunInChild(const std::function<void()>& fn) {
  std::cout.flush();
  std::fflush(stdout);
  FILE* tmp = std::tmpfile();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(tmp), 1);
    fn();
    std::cout.flush();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ChildResult r;
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  std::rewind(tmp);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) r.output.append(buf, n);
  std::fclose(tmp);
  return r;
}

inline osg::ref_ptr<osg::MatrixTransform> Mt(const std::string& name, const osg::Matrixd& m = osg::Matrixd()) {
  osg::ref_ptr<osg::MatrixTransform> mt = new osg::MatrixTransform(m);
  mt->setName(name);
  return mt;
}

// A quad geometry with its own state set, in a geode.
inline osg::ref_ptr<osg::Geode> QuadGeode(osg::Geometry** geometryOut = nullptr) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  v->push_back({0, 0, 0});
  v->push_back({1, 0, 0});
  v->push_back({1, 0, 1});
  v->push_back({0, 0, 1});
  g->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec2Array> tc = new osg::Vec2Array;
  tc->push_back({0, 0});
  tc->push_back({1, 0});
  tc->push_back({1, 1});
  tc->push_back({0, 1});
  g->setTexCoordArray(0, tc.get());
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  g->getOrCreateStateSet();
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(g.get());
  if (geometryOut) *geometryOut = g.get();
  return geode;
}

// A fresh empty folder under the system temporary folder.
inline std::string TempFolder(const std::string& tag) {
  std::string tmpl = (std::filesystem::temp_directory_path() / ("dravik-" + tag + "-XXXXXX")).string();
  return mkdtemp(tmpl.data());
}

inline std::string Source(const std::string& rel) { return std::string(DRAVIK_SOURCE_DIR) + "/" + rel; }

}  // namespace scenetest
