// Whether every traversal of a loaded model ends, and soon: a model file can make a node its
// own descendant (the text and binary formats name shared objects by number), nest nodes deeper
// than the traversals' recursion has stack for, or share a subgraph so often that the paths
// through it number in the billions. Each of these would end or stall the program in the first
// traversal after the load, so such a model is refused before anything traverses it.
#pragma once

#include <osg/Node>
#include <string>

// What is wrong with the shape of the graph below root, or "" when every traversal ends soon.
std::string GraphShapeProblem(osg::Node& root);

// Takes a refused graph apart (every group let go of its children), so that nodes that hold
// each other in a cycle are freed with the rest.
void TakeApart(osg::Node& root);
