#include "lua/ScormClass.h"

#include <fstream>

#include "lua/ManagerClass.h"

ScormClass::ScormClass() {}
ScormClass::~ScormClass() {}
void ScormClass::ReadInput() {}
void ScormClass::GetOutputPath() { std::ofstream out(ManagerClass::GetHomeDir() + "/Desktop/SCORM.output"); }
