// The one way the host and its exports replace a file: everything is written to a
// temporary of a unique name (mkstemp) in the target's own directory, flushed to disk and
// renamed over the target by Commit, so a failed or abandoned write leaves nothing
// half-written and two writers never share a temporary. The object owns the temporary
// and removes it unless committed.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
public:
    explicit OutputFile(const std::string &Path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // False with a one-line reason when the temporary could not be made.
    bool Ready(std::string &Error) const;
    // A buffered stream on the temporary, made on first use; OutputFile closes it.
    FILE *Stream();
    // Notes a failure (such as a write error seen by a library); Commit reports it.
    void Fail(const std::string &Reason);
    // Flushes, fsyncs and closes the temporary and renames it to Path; on any failure
    // removes it instead.
    bool Commit(std::string &Error);
    // Removes the temporary, for a run that failed elsewhere.
    void Abandon();

    std::string Path;
    std::string TempPath;
    int Descriptor = -1;
    FILE *File = nullptr;
    std::string Problem;  // first failure, empty while all is well
};
