// How a node class declares one repeated capability below it: the tree builder makes one
// instance per static name and per physical name the node gives for the class.
#pragma once

class CRepCap;

struct RepCapDescriptor {
  // The instances' class name (their CNode::GetClassName), the key of the child map.
  const char* className;
  // A new instance with no reference taken yet; null when it could not be made.
  CRepCap* (*create)();
  // Names every session has, a list ended by an empty text ("" alone: none).
  const char* const* (*staticNames)();
};
