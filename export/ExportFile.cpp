/*
 * Makes a file appear under its final name only when it is complete. The constructor creates the
 * temporary, Stream lends a buffered handle on it, and Commit closes and renames it. The first
 * failure is kept in Problem and blocks the rename. Abandon is the shared cleanup for failed
 * commits and for the destructor, and may run repeatedly.
 */
#include "export/ExportFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Reason(const std::string &Path, int Errno) {
    return "cannot write '" + Path + "': " + std::strerror(Errno);
}

}  // namespace

ExportFile::ExportFile(const std::string &p) : Path(p) {
    if (Path.empty()) {
        Problem = "no output file named";
        return;
    }
    // The temporary sits beside the target so that the final rename stays on one file
    // system and is atomic; hidden so that a crashed run's leftover is easy to tell.
    std::string::size_type Slash = Path.rfind('/');
    std::string Dir = Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
    std::string Base = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    if (Base.empty()) {
        Problem = Reason(Path, EISDIR);
        return;
    }
    // For "out/a.wav" this gives "out/.a.wav.XXXXXX"; mkstemp replaces the X's in place, hence the
    // writable, zero-terminated copy.
    std::string Template = Dir + "." + Base + ".XXXXXX";
    std::vector<char> Name(Template.begin(), Template.end());
    Name.push_back('\0');
    Descriptor = mkstemp(Name.data());
    if (Descriptor < 0) {
        Problem = Reason(Path, errno);
        return;
    }
    // Set only once the file exists, so Abandon has no name to unlink after a failed mkstemp.
    TempPath = Name.data();
    // mkstemp makes the file private; the result should get the usual permissions.
    mode_t Mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once; a mask of 022 yields
    // mode 0644.
    umask(Mask);
    fchmod(Descriptor, 0666 & ~Mask);
}

ExportFile::~ExportFile() { Abandon(); }

bool ExportFile::Ready(std::string &Error) const {
    if (Problem.empty()) return true;
    Error = Problem;
    return false;
}

// After fdopen the stream owns the descriptor, so Commit and Abandon close one or the other, not
// both.
FILE *ExportFile::Stream() {
    if (!File && Descriptor >= 0) {
        File = fdopen(Descriptor, "wb");
        if (!File) Fail(Reason(Path, errno));
    }
    return File;
}

void ExportFile::Fail(const std::string &Why) {
    if (Problem.empty()) Problem = Why;
}

bool ExportFile::Commit(std::string &Error) {
    if (Problem.empty() && Descriptor < 0) Problem = "'" + Path + "' was already written";
    if (Problem.empty()) {
        int Closed;
        if (File) {
            // Checked before fclose, which ends the stream and may succeed although an earlier
            // write failed. That write's errno is gone by now, hence EIO.
            if (ferror(File)) Fail(Reason(Path, EIO));
            Closed = fclose(File);
        } else {
            Closed = close(Descriptor);
        }
        // Cleared even if closing failed, so that Abandon doesn't close them again.
        File = nullptr;
        Descriptor = -1;
        if (Closed != 0) Fail(Reason(Path, errno));
        if (Problem.empty() && rename(TempPath.c_str(), Path.c_str()) != 0) Fail(Reason(Path, errno));
        if (Problem.empty()) {
            TempPath.clear();
            return true;
        }
    }
    Abandon();
    Error = Problem;
    return false;
}

void ExportFile::Abandon() {
    if (File) fclose(File);
    else if (Descriptor >= 0) close(Descriptor);
    File = nullptr;
    Descriptor = -1;
    if (!TempPath.empty()) unlink(TempPath.c_str());
    TempPath.clear();
}
