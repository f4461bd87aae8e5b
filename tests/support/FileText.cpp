/*
 * Copies the raw stream buffer, so whitespace and zero bytes are kept.
 */
#include "support/FileText.h"

#include <fstream>
#include <iterator>

std::string FileText(const std::string &Path) {
    std::ifstream f(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
