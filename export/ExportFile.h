// One output file of an export, written under a temporary name in the target's own
// directory and renamed into place by Commit, so that a failed or abandoned run leaves
// nothing half-written. The object owns the temporary and removes it unless committed.
#pragma once

#include <cstdio>
#include <string>

class ExportFile {
public:
    explicit ExportFile(const std::string &Path);
    ~ExportFile();
    ExportFile(const ExportFile &) = delete;
    ExportFile &operator=(const ExportFile &) = delete;

    // False with a one-line reason when the temporary could not be made.
    bool Ready(std::string &Error) const;
    // A buffered stream on the temporary, made on first use; ExportFile closes it.
    FILE *Stream();
    // Notes a failure (such as a write error seen by a library); Commit reports it.
    void Fail(const std::string &Reason);
    // Closes the temporary and renames it to Path; on any failure removes it instead.
    bool Commit(std::string &Error);
    // Removes the temporary, for a run that failed elsewhere.
    void Abandon();

    std::string Path;
    std::string TempPath;
    int Descriptor = -1;
    FILE *File = nullptr;
    std::string Problem;  // first failure, empty while all is well
};
