// Screen files shown line by line with paging, picture files sent byte for byte.
#pragma once

#include <string>

void DisplayTextFile(const std::string& fileName);
void SendRawFile(const std::string& fileName);
