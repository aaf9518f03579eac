// Replaces the texture of a named scene object with an image read from a stream.
#pragma once

#include <istream>
#include <string>

namespace osg {
class Node;
}

// The image reader registered for extension reads the stream; the image becomes the texture
// of the given unit in the first object of that name below root. A missing reader or an
// unreadable image prints "NOT find image file for texture", keeps the old image and gives
// false; an object without such a texture gives true.
bool SetTextureFromStream(osg::Node* root, const std::string& name, std::istream& in, const std::string& extension,
                          unsigned unit);
