// The whole of a file as bytes, for tests that compare what a program or an export wrote.
// A file that is missing or unreadable reads as empty.
#pragma once

#include <string>

std::string FileText(const std::string &Path);
