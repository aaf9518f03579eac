// How the FBX 6 translation reads values of the file's records, whatever their form: ASCII and
// binary files write texts, numbers and the letters of key lists differently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fbx/Fbx6Keys.h"
#include "fbx/FbxRecords.h"

namespace fbx6 {

bool IsText(FbxRecord r, std::size_t i);
// The text of a string or word property ("" for other kinds or past the last).
std::string Text(FbxRecord r, std::size_t i);
std::string FirstText(FbxRecord r);
double Number(FbxRecord r, std::size_t i);
int64_t Integer(FbxRecord r, std::size_t i);
// The first value of the named child as an integer, or fallback.
int64_t ChildInteger(FbxRecord r, const char* name, int64_t fallback);
// The bytes of a raw property, or false.
bool Raw(FbxRecord r, std::size_t i, std::string& out);
// Every number of the record, its arrays and lists, in order (empty when one is not a number).
std::vector<double> Numbers(FbxRecord r);
std::vector<int64_t> Integers(FbxRecord r);
// Numbers and letters, as key lists hold them.
std::vector<Fbx6Keys::Item> Items(FbxRecord r);

}  // namespace fbx6
